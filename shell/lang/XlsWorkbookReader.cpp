#include "shell/lang/WorkbookReader.h"

#include "shell/lang/CompoundFile.h"
#include "shell/lang/XlsSheet.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulvex {
namespace {

// Language workbooks are tens of kilobytes; anything this large is not one of them.
constexpr qint64 kMaxWorkbookBytes = 8 << 20;

// The whole file when it is a regular file of a sensible size. Opened without blocking,
// so a FIFO named like a workbook cannot hang the start-up.
bool ReadWorkbookFile(const QString& fileName, QByteArray& bytes)
{
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxWorkbookBytes;
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return ok;
}

class XlsWorkbookReader final : public IWorkbookReader {
public:
    bool Open(const QString& fileName) override
    {
        Close();
        std::optional<QByteArray> stream;
        {
            QByteArray file;
            if (!ReadWorkbookFile(fileName, file))
                return false;
            stream = ReadCompoundStream(file, u"Workbook");
        }
        return stream && m_sheet.Read(*stream);
    }

    QString CellText(int row, int col) const override { return m_sheet.CellText(row, col); }

    void Close() override { m_sheet.Clear(); }

private:
    XlsSheet m_sheet;
};

} // namespace

std::unique_ptr<IWorkbookReader> CreateXlsWorkbookReader()
{
    return std::make_unique<XlsWorkbookReader>();
}

} // namespace pulvex

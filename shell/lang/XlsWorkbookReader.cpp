#include "shell/lang/WorkbookReader.h"

#include "platform/core/DataFiles.h"
#include "shell/lang/CompoundFile.h"
#include "shell/lang/XlsSheet.h"

#include <QFileInfo>

namespace pulvex {
namespace {

// Language workbooks are tens of kilobytes; anything this large is not one of them.
constexpr qint64 kMaxWorkbookBytes = 8 << 20;

// The whole file when it is a regular file of a sensible size; the size is looked at
// first so a huge file is never loaded, and a FIFO named like a workbook is refused
// rather than waited on.
bool ReadWorkbookFile(const QString& fileName, QByteArray& bytes)
{
    return QFileInfo(fileName).size() <= kMaxWorkbookBytes && ReadRegularFile(fileName, bytes) &&
           bytes.size() <= kMaxWorkbookBytes;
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

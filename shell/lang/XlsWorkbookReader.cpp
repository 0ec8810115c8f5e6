#include "shell/lang/WorkbookReader.h"

#include "shell/Paths.h"

#include <QFile>
#include <freexl.h>

namespace pulvex {
namespace {

class XlsWorkbookReader final : public IWorkbookReader {
public:
    ~XlsWorkbookReader() override { Close(); }

    bool Open(const QString& fileName) override
    {
        Close();
        const QByteArray path = QFile::encodeName(fileName);
        const void* handle = nullptr;
        const int rc = freexl_open(path.constData(), &handle);
        m_handle = handle; // closed even when opening failed: the library asks for it
        if (rc != FREEXL_OK || freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &m_rows, &m_cols) != FREEXL_OK) {
            Close();
            return false;
        }
        return true;
    }

    QString CellText(int row, int col) const override
    {
        if (!m_handle || row < 1 || col < 1 || unsigned(row) > m_rows || unsigned(col) > m_cols)
            return {};
        FreeXL_CellValue v;
        if (freexl_get_cell_value(m_handle, unsigned(row - 1), static_cast<unsigned short>(col - 1),
                                  &v) != FREEXL_OK)
            return {};
        switch (v.type) {
        case FREEXL_CELL_INT:
            return QString::number(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return DoubleToDotText(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
        default:
            return {};
        }
    }

    void Close() override
    {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        m_rows = 0;
        m_cols = 0;
    }

private:
    const void* m_handle = nullptr;
    // The library reports the row and column counts of the sheet's used range.
    unsigned int m_rows = 0;
    unsigned short m_cols = 0;
};

} // namespace

std::unique_ptr<IWorkbookReader> CreateXlsWorkbookReader()
{
    return std::make_unique<XlsWorkbookReader>();
}

} // namespace pulvex

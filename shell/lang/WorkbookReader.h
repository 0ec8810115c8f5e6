#pragma once
// Reading the cells of a spreadsheet workbook as text, behind an interface so the
// table loader does not depend on the file format's library.
#include <QString>
#include <memory>

namespace pulvex {

class IWorkbookReader {
public:
    virtual ~IWorkbookReader() = default;
    // Opens the workbook on its first sheet; false when the file cannot be read.
    virtual bool Open(const QString& fileName) = 0;
    // Text of a cell, rows and columns counted from 1; numbers come as text, and a
    // cell that is missing or outside the sheet reads as empty.
    virtual QString CellText(int row, int col) const = 0;
    virtual void Close() = 0;
};

// The reader of .xls (BIFF) workbooks.
std::unique_ptr<IWorkbookReader> CreateXlsWorkbookReader();

} // namespace pulvex

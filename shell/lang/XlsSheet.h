#pragma once
// The cells of the first worksheet of a BIFF8 workbook stream (the "Workbook" stream of
// an .xls file): shared strings, labels, numbers, RK numbers and booleans.
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace pulvex {

class XlsSheet {
public:
    // Reads the stream; false when it is no BIFF8 workbook or is damaged, and the sheet
    // is then empty. Work and memory stay within a small multiple of the stream's size
    // whatever its counts and lengths claim.
    bool Read(QByteArrayView stream);
    void Clear();
    // Rows and columns counted from 1; numbers as dot text; a missing cell is empty.
    QString CellText(int row, int col) const;

private:
    struct Cell {
        quint32 key;  // row << 16 | column, both from 0
        quint32 text; // index into m_textStart when `isText`
        double number;
        bool isText;
    };

    bool ReadGlobals(QByteArrayView stream, quint32& sheetOffset);
    bool ReadSharedStrings(const std::vector<QByteArrayView>& pieces);
    bool ReadCells(QByteArrayView stream, quint32 offset);
    void AddText(quint16 row, quint16 col, quint32 text);
    void AddNumber(quint16 row, quint16 col, double value);

    // Every text of the sheet in one buffer: text i is m_chars[m_textStart[i],
    // m_textStart[i + 1]). Shared strings first, then the labels' own texts.
    QString m_chars;
    std::vector<quint32> m_textStart;
    quint32 m_sharedCount = 0;
    std::vector<Cell> m_cells; // sorted by key once read
};

} // namespace pulvex

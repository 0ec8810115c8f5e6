#pragma once
// Hand-made .xls files for the reader's tests: BIFF8 records and a small compound file
// around them, with the offsets the tests need to damage them on purpose.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace pulvex::xlstest {

inline QByteArray U16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray U32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray Record(quint16 type, const QByteArray& data)
{
    return U16(type) + U16(quint16(data.size())) + data;
}

inline QByteArray Bof(quint16 kind, quint16 version = 0x0600)
{
    return Record(0x0809, U16(version) + U16(kind) + QByteArray(12, '\0'));
}

inline QByteArray Eof()
{
    return Record(0x000A, {});
}

inline QByteArray CellHead(quint16 row, quint16 col)
{
    return U16(row) + U16(col) + U16(15);
}

inline QByteArray LabelSst(quint16 row, quint16 col, quint32 index)
{
    return Record(0x00FD, CellHead(row, col) + U32(index));
}

inline QByteArray Rk(quint16 row, quint16 col, quint32 rk)
{
    return Record(0x027E, CellHead(row, col) + U32(rk));
}

// A text as the shared strings store it: count, flags, then the characters compressed
// when they all fit in a byte.
inline QByteArray XlString(const QString& s)
{
    bool narrow = true;
    for (QChar c : s)
        narrow = narrow && c.unicode() < 256;
    QByteArray b = U16(quint16(s.size())) + char(narrow ? 0 : 1);
    for (QChar c : s)
        b += narrow ? QByteArray(1, char(c.unicode())) : U16(c.unicode());
    return b;
}

inline QByteArray Sst(const QStringList& strings, quint32 claimedCount)
{
    QByteArray data = U32(claimedCount) + U32(claimedCount);
    for (const QString& s : strings)
        data += XlString(s);
    return Record(0x00FC, data);
}

// A workbook stream: globals naming one sheet and holding `strings`, then the sheet of
// `cells` (records).
inline QByteArray WorkbookStream(const QStringList& strings, const QByteArray& cells,
                                 QByteArray sst = {}, const QByteArray& moreGlobals = {})
{
    if (sst.isEmpty())
        sst = Sst(strings, quint32(strings.size()));
    const QByteArray name = QByteArray("\x05\x00", 2) + "Sheet";
    // BOUNDSHEET: offset of the sheet's BOF, visibility and kind, name.
    const qsizetype sheetRecordSize = 4 + 4 + 2 + name.size();
    const qsizetype globals =
        Bof(5).size() + sheetRecordSize + sst.size() + moreGlobals.size() + Eof().size();
    return Bof(5) + Record(0x0085, U32(quint32(globals)) + U16(0) + name) + sst + moreGlobals +
           Eof() + Bof(0x10) + cells + Eof();
}

// Where the parts of a built compound file lie, as file offsets.
struct CompoundLayout {
    qsizetype fat = 0;       // the first FAT sector
    qsizetype directory = 0; // the directory sector: root, then "Workbook"
    quint32 firstStreamSector = 0;
    quint32 directorySector = 0;
};

constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;

inline QByteArray DirEntry(const QString& name, quint8 type, quint32 child, quint32 start,
                           quint32 size)
{
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian(name[i].unicode(), e.data() + 2 * i);
    qToLittleEndian(quint16(2 * name.size() + 2), e.data() + 0x40);
    e[0x42] = char(type);
    e[0x43] = 1;
    qToLittleEndian(kFree, e.data() + 0x44);
    qToLittleEndian(kFree, e.data() + 0x48);
    qToLittleEndian(child, e.data() + 0x4C);
    qToLittleEndian(start, e.data() + 0x74);
    qToLittleEndian(size, e.data() + 0x78);
    return e;
}

// A compound file with `stream` as "Workbook": version 3 with 512-byte sectors, or with
// `shift` 12 version 4 with 4096-byte ones. A stream shorter than 4096 bytes goes into
// the mini stream, as the format asks.
inline QByteArray CompoundFile(const QByteArray& stream, CompoundLayout* layout = nullptr,
                               quint16 shift = 9)
{
    const qsizetype sector = qsizetype(1) << shift;
    const quint32 perSector = quint32(sector / 4);
    const bool mini = stream.size() < 4096;
    QByteArray body = stream;
    if (mini)
        body.resize((stream.size() + 63) / 64 * 64, '\0');
    const quint32 bodySectors = quint32((body.size() + sector - 1) / sector);
    body.resize(bodySectors * sector, '\0');
    const quint32 miniFatSector = bodySectors;
    const quint32 dirSector = bodySectors + (mini ? 1 : 0);
    quint32 fatSectors = 1;
    while (fatSectors * perSector < dirSector + 1 + fatSectors)
        ++fatSectors;
    const quint32 total = dirSector + 1 + fatSectors;

    QByteArray fat;
    for (quint32 s = 0; s < fatSectors * perSector; ++s) {
        quint32 v = kFree;
        if (s < bodySectors)
            v = s + 1 < bodySectors ? s + 1 : kEnd;
        else if (s == dirSector || (mini && s == miniFatSector))
            v = kEnd;
        else if (s > dirSector && s < total)
            v = 0xFFFFFFFD;
        fat += U32(v);
    }
    QByteArray miniFat;
    if (mini) {
        const quint32 used = quint32((stream.size() + 63) / 64);
        for (quint32 s = 0; s < perSector; ++s)
            miniFat += U32(s < used ? (s + 1 < used ? s + 1 : kEnd) : kFree);
    }
    const quint32 streamSize = quint32(stream.size());
    QByteArray dir = DirEntry(QStringLiteral("Root Entry"), 5, 1, mini ? 0 : kEnd,
                              mini ? quint32((stream.size() + 63) / 64 * 64) : 0) +
                     DirEntry(QStringLiteral("Workbook"), 2, kFree, 0, streamSize) +
                     QByteArray(sector - 256, '\0');

    QByteArray header(sector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    qToLittleEndian(quint16(0x3E), header.data() + 0x18);
    qToLittleEndian(quint16(shift == 12 ? 4 : 3), header.data() + 0x1A);
    qToLittleEndian(quint16(0xFFFE), header.data() + 0x1C);
    qToLittleEndian(shift, header.data() + 0x1E);
    qToLittleEndian(quint16(6), header.data() + 0x20);
    qToLittleEndian(fatSectors, header.data() + 0x2C);
    qToLittleEndian(dirSector, header.data() + 0x30);
    qToLittleEndian(quint32(4096), header.data() + 0x38);
    qToLittleEndian(mini ? miniFatSector : kEnd, header.data() + 0x3C);
    qToLittleEndian(quint32(mini ? 1 : 0), header.data() + 0x40);
    qToLittleEndian(kEnd, header.data() + 0x44);
    for (int i = 0; i < 109; ++i)
        qToLittleEndian(quint32(i) < fatSectors ? dirSector + 1 + quint32(i) : kFree,
                        header.data() + 0x4C + 4 * i);

    if (layout) {
        layout->directory = (qsizetype(dirSector) + 1) * sector;
        layout->fat = (qsizetype(dirSector) + 2) * sector;
        layout->firstStreamSector = 0;
        layout->directorySector = dirSector;
    }
    return header + body + miniFat + dir + fat;
}

inline void Put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

} // namespace pulvex::xlstest

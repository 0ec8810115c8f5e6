#include "shell/lang/XlsSheet.h"

#include "shell/Paths.h"
#include "shell/lang/ByteFields.h"

#include <algorithm>
#include <bit>

namespace pulvex {
namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kBiff8 = 0x0600;

double F64(QByteArrayView d, qsizetype at)
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(d.data() + at));
}

// A number packed in 32 bits: a 30-bit integer or the top of a double, maybe / 100.
double RkValue(quint32 rk)
{
    double v =
        (rk & 2) ? double(qint32(rk) >> 2) : std::bit_cast<double>(quint64(rk & 0xFFFFFFFCu) << 32);
    if (rk & 1)
        v /= 100;
    return v;
}

void AppendChars(QString& out, QByteArrayView d, qsizetype count, bool wide)
{
    const qsizetype at = out.size();
    out.resize(at + count);
    char16_t* to = reinterpret_cast<char16_t*>(out.data()) + at;
    if (wide) {
        qFromLittleEndian<quint16>(d.data(), count, to);
    } else {
        // Compressed text: the high bytes of its UTF-16 units are zero.
        for (qsizetype i = 0; i < count; ++i)
            to[i] = char16_t(quint8(d[i]));
    }
}

struct Record {
    quint16 type = 0;
    QByteArrayView data;
};

// The records of a stream from a position; a record cut by the stream's end ends the walk.
class Records {
public:
    Records(QByteArrayView s, qsizetype pos) : m_s(s), m_pos(pos) {}

    bool Next(Record& r)
    {
        if (m_pos + 4 > m_s.size())
            return false;
        const qsizetype size = FieldU16(m_s, m_pos + 2);
        if (m_pos + 4 + size > m_s.size())
            return false;
        r.type = FieldU16(m_s, m_pos);
        r.data = m_s.sliced(m_pos + 4, size);
        m_pos += 4 + size;
        return true;
    }

    bool NextIs(quint16 type) const
    {
        return m_pos + 4 <= m_s.size() && FieldU16(m_s, m_pos) == type;
    }

private:
    QByteArrayView m_s;
    qsizetype m_pos;
};

// The shared strings' bytes, spread over the SST record and its CONTINUE records. Where
// a text's characters go on in the next record, that record starts with a fresh flags
// byte saying whether they are compressed.
class Pieces {
public:
    explicit Pieces(const std::vector<QByteArrayView>& p) : m_p(p) {}

    bool AtEnd()
    {
        while (m_i < m_p.size() && m_pos == m_p[m_i].size()) {
            ++m_i;
            m_pos = 0;
        }
        return m_i == m_p.size();
    }

    bool Byte(quint8& b)
    {
        if (AtEnd())
            return false;
        b = quint8(m_p[m_i][m_pos++]);
        return true;
    }

    bool Word(quint16& w)
    {
        quint8 lo = 0, hi = 0;
        if (!Byte(lo) || !Byte(hi))
            return false;
        w = quint16(lo | hi << 8);
        return true;
    }

    bool Dword(quint32& d)
    {
        quint16 lo = 0, hi = 0;
        if (!Word(lo) || !Word(hi))
            return false;
        d = lo | quint32(hi) << 16;
        return true;
    }

    bool Skip(quint64 n)
    {
        while (n > 0) {
            if (AtEnd())
                return false;
            const quint64 here = std::min<quint64>(n, quint64(m_p[m_i].size() - m_pos));
            m_pos += qsizetype(here);
            n -= here;
        }
        return true;
    }

    bool Chars(quint32 count, bool wide, QString& out)
    {
        while (count > 0) {
            if (m_pos == m_p[m_i].size()) {
                quint8 flags = 0;
                if (++m_i == m_p.size() || m_p[m_i].isEmpty())
                    return false;
                m_pos = 0;
                if (!Byte(flags))
                    return false;
                wide = flags & 1;
            }
            const qsizetype width = wide ? 2 : 1;
            const qsizetype take = std::min<qsizetype>(count, (m_p[m_i].size() - m_pos) / width);
            if (take == 0)
                return false; // half a character before the record's end
            AppendChars(out, m_p[m_i].sliced(m_pos), take, wide);
            m_pos += take * width;
            count -= quint32(take);
        }
        return true;
    }

private:
    const std::vector<QByteArrayView>& m_p;
    size_t m_i = 0;
    qsizetype m_pos = 0;
};

} // namespace

void XlsSheet::Clear()
{
    m_chars.clear();
    m_chars.squeeze();
    m_textStart.clear();
    m_textStart.shrink_to_fit();
    m_sharedCount = 0;
    m_cells.clear();
    m_cells.shrink_to_fit();
}

bool XlsSheet::Read(QByteArrayView stream)
{
    Clear();
    m_textStart.push_back(0);
    quint32 sheetOffset = 0;
    if (!ReadGlobals(stream, sheetOffset) || !ReadCells(stream, sheetOffset)) {
        Clear();
        return false;
    }
    // Of two records for one cell the later wins.
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const Cell& a, const Cell& b) { return a.key < b.key; });
    size_t kept = 0;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (i + 1 == m_cells.size() || m_cells[i + 1].key != m_cells[i].key)
            m_cells[kept++] = m_cells[i];
    m_cells.resize(kept);
    return true;
}

bool XlsSheet::ReadGlobals(QByteArrayView stream, quint32& sheetOffset)
{
    Records records(stream, 0);
    Record r;
    if (!records.Next(r) || r.type != kBof || r.data.size() < 4 || FieldU16(r.data, 0) != kBiff8)
        return false;
    bool haveSheet = false;
    bool haveStrings = false;
    while (records.Next(r)) {
        switch (r.type) {
        case kEof:
            return haveSheet;
        case kFilePass:
            return false; // encrypted
        case kBoundSheet:
            if (!haveSheet && r.data.size() >= 4) {
                sheetOffset = FieldU32(r.data, 0);
                haveSheet = true;
            }
            break;
        case kSst: {
            std::vector<QByteArrayView> pieces{r.data};
            while (records.NextIs(kContinue) && records.Next(r))
                pieces.push_back(r.data);
            if (!haveStrings && !ReadSharedStrings(pieces))
                return false;
            haveStrings = true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}

bool XlsSheet::ReadSharedStrings(const std::vector<QByteArrayView>& pieces)
{
    Pieces in(pieces);
    quint32 total = 0, unique = 0;
    if (!in.Dword(total) || !in.Dword(unique))
        return false;
    // The count is only believed as far as the bytes go.
    for (quint32 i = 0; i < unique && !in.AtEnd(); ++i) {
        quint16 count = 0, runs = 0;
        quint8 flags = 0;
        quint32 extra = 0;
        if (!in.Word(count) || !in.Byte(flags) || ((flags & 8) && !in.Word(runs)) ||
            ((flags & 4) && !in.Dword(extra)) || !in.Chars(count, flags & 1, m_chars) ||
            !in.Skip(4 * quint64(runs) + extra))
            return false;
        m_textStart.push_back(quint32(m_chars.size()));
    }
    m_sharedCount = quint32(m_textStart.size() - 1);
    return true;
}

bool XlsSheet::ReadCells(QByteArrayView stream, quint32 offset)
{
    if (offset >= quint64(stream.size()))
        return false;
    Records records(stream, qsizetype(offset));
    Record r;
    if (!records.Next(r) || r.type != kBof)
        return false;
    int embedded = 0; // charts and the like carry records of their own
    while (records.Next(r)) {
        const QByteArrayView d = r.data;
        if (r.type == kBof) {
            ++embedded;
            continue;
        }
        if (r.type == kEof) {
            if (embedded == 0)
                return true;
            --embedded;
            continue;
        }
        if (embedded > 0)
            continue;
        switch (r.type) {
        case kLabelSst:
            if (d.size() < 10 || FieldU32(d, 6) >= m_sharedCount)
                return false;
            AddText(FieldU16(d, 0), FieldU16(d, 2), FieldU32(d, 6));
            break;
        case kLabel: {
            if (d.size() < 9)
                return false;
            const quint8 flags = quint8(d[8]);
            const qsizetype start = 9 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
            const qsizetype count = FieldU16(d, 6);
            const bool wide = flags & 1;
            if (start + count * (wide ? 2 : 1) > d.size())
                return false;
            AppendChars(m_chars, d.sliced(start), count, wide);
            m_textStart.push_back(quint32(m_chars.size()));
            AddText(FieldU16(d, 0), FieldU16(d, 2), quint32(m_textStart.size() - 2));
            break;
        }
        case kNumber:
            if (d.size() < 14)
                return false;
            AddNumber(FieldU16(d, 0), FieldU16(d, 2), F64(d, 6));
            break;
        case kRk:
            if (d.size() < 10)
                return false;
            AddNumber(FieldU16(d, 0), FieldU16(d, 2), RkValue(FieldU32(d, 6)));
            break;
        case kMulRk: {
            if (d.size() < 6)
                return false;
            const qsizetype n = (d.size() - 6) / 6;
            const int first = FieldU16(d, 2);
            for (qsizetype i = 0; i < n && first + i <= 0xFFFF; ++i)
                AddNumber(FieldU16(d, 0), quint16(first + i), RkValue(FieldU32(d, 6 + 6 * i)));
            break;
        }
        case kBoolErr:
            if (d.size() < 8)
                return false;
            AddNumber(FieldU16(d, 0), FieldU16(d, 2), d[6] != 0 ? 1 : 0);
            break;
        default:
            break;
        }
    }
    return false;
}

void XlsSheet::AddText(quint16 row, quint16 col, quint32 text)
{
    m_cells.push_back({quint32(row) << 16 | col, text, 0, true});
}

void XlsSheet::AddNumber(quint16 row, quint16 col, double value)
{
    m_cells.push_back({quint32(row) << 16 | col, 0, value, false});
}

QString XlsSheet::CellText(int row, int col) const
{
    if (row < 1 || col < 1 || row > 0x10000 || col > 0x10000)
        return {};
    const quint32 key = quint32(row - 1) << 16 | quint32(col - 1);
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), key,
                                     [](const Cell& c, quint32 k) { return c.key < k; });
    if (it == m_cells.end() || it->key != key)
        return {};
    if (!it->isText)
        return DoubleToDotText(it->number);
    const qsizetype start = m_textStart[it->text];
    return m_chars.sliced(start, m_textStart[it->text + 1] - start);
}

} // namespace pulvex

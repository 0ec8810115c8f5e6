#include "shell/lang/CompoundFile.h"

#include "shell/lang/ByteFields.h"

#include <algorithm>
#include <vector>

namespace pulvex {
namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr qsizetype kHeaderSize = 512;
constexpr qsizetype kDirEntrySize = 128;
constexpr qsizetype kMiniSectorSize = 64;
constexpr int kHeaderFatSectors = 109;

class CompoundFile {
public:
    bool Open(QByteArrayView file)
    {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (file.size() < kHeaderSize || file.first(8) != QByteArrayView(kSignature, 8))
            return false;
        const quint16 shift = FieldU16(file, 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_file = file;
        m_sectorSize = qsizetype(1) << shift;
        m_sectorCount = file.size() / m_sectorSize - 1;
        if (m_sectorCount <= 0)
            return false;
        m_miniCutoff = FieldU32(file, 0x38);
        return ReadFat() && ReadDirectory();
    }

    std::optional<QByteArray> Stream(QStringView name)
    {
        for (qsizetype at = 0; at + kDirEntrySize <= m_dir.size(); at += kDirEntrySize) {
            const QByteArrayView e = QByteArrayView(m_dir).sliced(at, kDirEntrySize);
            if (e[0x42] != 2 || !NameIs(e, name))
                continue;
            const quint32 start = FieldU32(e, 0x74);
            const quint64 size = FieldU32(e, 0x78);
            QByteArray out;
            if (size < m_miniCutoff) {
                if (!ReadMiniStream())
                    return std::nullopt;
                if (!ReadChain(m_miniFat, start, size, kMiniSectorSize, &CompoundFile::MiniSector,
                               out))
                    return std::nullopt;
            } else if (!ReadChain(m_fat, start, size, m_sectorSize, &CompoundFile::Sector, out)) {
                return std::nullopt;
            }
            return out;
        }
        return std::nullopt;
    }

private:
    using Getter = QByteArrayView (CompoundFile::*)(quint32) const;

    // A whole sector of the file, empty when it lies (even partly) outside the file.
    QByteArrayView Sector(quint32 n) const
    {
        if (qsizetype(n) >= m_sectorCount)
            return {};
        return m_file.sliced((qsizetype(n) + 1) * m_sectorSize, m_sectorSize);
    }

    QByteArrayView MiniSector(quint32 n) const
    {
        const qsizetype at = qsizetype(n) * kMiniSectorSize;
        if (at + kMiniSectorSize > m_miniStream.size())
            return {};
        return QByteArrayView(m_miniStream).sliced(at, kMiniSectorSize);
    }

    // Follows `table` from `start`, `size` bytes or (`size` unknown) to the chain's end.
    // A chain that comes back to a sector, leaves the table or the file, or ends early
    // is damage.
    bool ReadChain(const std::vector<quint32>& table, quint32 start, quint64 size, qsizetype unit,
                   Getter sector, QByteArray& out) const
    {
        const bool untilEnd = size == kUntilEnd;
        const quint64 most = quint64(table.size()) * quint64(unit);
        if (!untilEnd && size > most)
            return false;
        out.clear();
        out.reserve(qsizetype(untilEnd ? std::min<quint64>(most, 1 << 16) : size));
        std::vector<bool> seen(table.size());
        quint32 s = start;
        while (untilEnd ? s != kEndOfChain : quint64(out.size()) < size) {
            if (s >= table.size() || seen[s])
                return false;
            seen[s] = true;
            const QByteArrayView piece = (this->*sector)(s);
            if (piece.isEmpty())
                return false;
            const qsizetype take =
                untilEnd ? unit : qsizetype(std::min<quint64>(quint64(unit), size - out.size()));
            out.append(piece.first(take));
            s = table[s];
        }
        return true;
    }

    bool ReadFat()
    {
        const quint32 fatSectors = FieldU32(m_file, 0x2C);
        if (qsizetype(fatSectors) > m_sectorCount)
            return false;
        std::vector<quint32> ids;
        ids.reserve(fatSectors);
        for (int i = 0; i < kHeaderFatSectors && ids.size() < fatSectors; ++i)
            ids.push_back(FieldU32(m_file, 0x4C + 4 * i));
        // The rest of the list sits in a chain of its own sectors, each ending with
        // the number of the next.
        quint32 next = FieldU32(m_file, 0x44);
        qsizetype steps = 0;
        while (ids.size() < fatSectors) {
            if (next == kEndOfChain || next == kFreeSector || ++steps > m_sectorCount)
                return false;
            const QByteArrayView d = Sector(next);
            if (d.isEmpty())
                return false;
            const qsizetype perSector = m_sectorSize / 4 - 1;
            for (qsizetype i = 0; i < perSector && ids.size() < fatSectors; ++i)
                ids.push_back(FieldU32(d, 4 * i));
            next = FieldU32(d, 4 * perSector);
        }
        m_fat.clear();
        m_fat.reserve(ids.size() * size_t(m_sectorSize / 4));
        for (quint32 id : ids) {
            const QByteArrayView d = Sector(id);
            if (d.isEmpty())
                return false;
            for (qsizetype at = 0; at < d.size(); at += 4)
                m_fat.push_back(FieldU32(d, at));
        }
        // Entries past the file's last sector can only lead out of it.
        if (m_fat.size() > size_t(m_sectorCount))
            m_fat.resize(size_t(m_sectorCount));
        return true;
    }

    bool ReadDirectory()
    {
        return ReadChain(m_fat, FieldU32(m_file, 0x30), kUntilEnd, m_sectorSize,
                         &CompoundFile::Sector, m_dir) &&
               m_dir.size() >= kDirEntrySize && m_dir[0x42] == 5;
    }

    // Streams shorter than the cut-off live in 64-byte pieces of the root entry's stream.
    bool ReadMiniStream()
    {
        if (m_miniRead)
            return m_miniOk;
        m_miniRead = true;
        const QByteArrayView root = QByteArrayView(m_dir).first(kDirEntrySize);
        QByteArray table;
        const quint64 tableSize = quint64(FieldU32(m_file, 0x40)) * quint64(m_sectorSize);
        if (!ReadChain(m_fat, FieldU32(root, 0x74), FieldU32(root, 0x78), m_sectorSize,
                       &CompoundFile::Sector, m_miniStream) ||
            !ReadChain(m_fat, FieldU32(m_file, 0x3C), tableSize, m_sectorSize,
                       &CompoundFile::Sector, table))
            return false;
        m_miniFat.resize(size_t(table.size() / 4));
        for (size_t i = 0; i < m_miniFat.size(); ++i)
            m_miniFat[i] = FieldU32(table, qsizetype(4 * i));
        const size_t miniSectors = size_t(m_miniStream.size() / kMiniSectorSize);
        if (m_miniFat.size() > miniSectors)
            m_miniFat.resize(miniSectors);
        m_miniOk = true;
        return true;
    }

    static bool NameIs(QByteArrayView entry, QStringView name)
    {
        const qsizetype bytes = FieldU16(entry, 0x40);
        if (bytes < 2 || bytes > 64 || (bytes - 2) / 2 != name.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i) {
            char16_t c = FieldU16(entry, 2 * i);
            char16_t w = name[i].unicode();
            if (c >= u'a' && c <= u'z')
                c -= 32;
            if (w >= u'a' && w <= u'z')
                w -= 32;
            if (c != w)
                return false;
        }
        return true;
    }

    static constexpr quint64 kUntilEnd = ~quint64(0);

    QByteArrayView m_file;
    qsizetype m_sectorSize = 0;
    qsizetype m_sectorCount = 0;
    quint32 m_miniCutoff = 0;
    std::vector<quint32> m_fat;
    QByteArray m_dir;
    bool m_miniRead = false;
    bool m_miniOk = false;
    QByteArray m_miniStream;
    std::vector<quint32> m_miniFat;
};

} // namespace

std::optional<QByteArray> ReadCompoundStream(QByteArrayView file, QStringView name)
{
    CompoundFile cf;
    if (!cf.Open(file))
        return std::nullopt;
    return cf.Stream(name);
}

} // namespace pulvex

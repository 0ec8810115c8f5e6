#include "shell/RRDataFile.h"

#include "platform/core/DataFiles.h"

#include <bit>
#include <cstring>

namespace pulvex {

static_assert(std::endian::native == std::endian::little, "records are written as in memory");

QByteArray RRDataFileHeader()
{
    static const QByteArray header("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Neurosoft\r\n<DATA>",
                                   54);
    return header + '\0';
}

bool AppendRRDataRecord(QByteArray& records, float time, float value)
{
    char rec[8];
    std::memcpy(rec, &time, 4);
    std::memcpy(rec + 4, &value, 4);
    records.append(rec, sizeof rec);
    return true;
}

bool CreateRRDataFile(const QString& fileName, const QByteArray& records, QString* error)
{
    if (records.size() % 8 != 0) {
        if (error)
            *error = QStringLiteral("\"%1\": a record is cut short").arg(fileName);
        return false;
    }
    return WriteWholeFile(fileName, RRDataFileHeader() + records, error, kKeepFileMode);
}

} // namespace pulvex

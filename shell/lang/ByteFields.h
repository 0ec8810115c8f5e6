#pragma once
// Little-endian fields of the .xls reader's buffers; callers check the bounds first.
#include <QByteArrayView>
#include <QtEndian>

namespace pulvex {

inline quint16 FieldU16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.data() + at);
}

inline quint32 FieldU32(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.data() + at);
}

} // namespace pulvex

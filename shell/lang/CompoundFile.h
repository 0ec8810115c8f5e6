#pragma once
// Streams of an OLE2 compound file (the container of .xls workbooks) held in memory.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace pulvex {

// The bytes of the stream `name` (ASCII letters in any case), nullopt when the file is
// no compound file, has no such stream or is damaged. Every sector number, chain and
// size is checked against the file, so the work and the memory never exceed a small
// multiple of the file's size, whatever the file claims.
std::optional<QByteArray> ReadCompoundStream(QByteArrayView file, QStringView name);

} // namespace pulvex

#include "platform/richtext/RichTextFile.h"

#include "platform/core/DataFiles.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QTextDocument>

namespace pulvex {

bool LoadRtfFile(const QString& fileName, QTextDocument* doc, QString* error)
{
    QByteArray bytes;
    if (!ReadRegularFile(fileName, bytes, error))
        return false;
    return ReadRtf(bytes, doc, error);
}

bool SaveRtfFile(const QString& fileName, const QTextDocument& doc, QString* error)
{
    return WriteWholeFile(fileName, WriteRtf(doc), error);
}

} // namespace pulvex

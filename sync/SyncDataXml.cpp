/*
 * Builds the XML summary of a session in memory and can write it to disk. The root element "Data"
 * holds four parts in a fixed order: the spectrum rows, the histogram rows, the four indexes as
 * name and value rows, and the personal data rows. MakeSyncDataXml returns the bytes, and
 * SaveSyncDataXml writes them as one whole file.
 */
#include "sync/SyncDataXml.h"

#include "platform/core/DataFiles.h"
#include "shell/Errors.h"
#include "shell/Paths.h"

#include <QXmlStreamWriter>

namespace pulvex {

namespace {

// Writes one wrapping element with one Row per point, naming the two attributes as the caller
// says: F and V for the spectrum, X and V for the histogram. An empty vector still writes the
// empty wrapper element.
void Rows(QXmlStreamWriter& xml, const char* element, const std::vector<QPointF>& points,
          const char* x, const char* y)
{
    xml.writeStartElement(QString::fromLatin1(element));
    for (const QPointF& p : points) {
        xml.writeStartElement(QStringLiteral("Row"));
        xml.writeAttribute(QString::fromLatin1(x), DoubleToDotText(p.x()));
        xml.writeAttribute(QString::fromLatin1(y), DoubleToDotText(p.y()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void NamedRow(QXmlStreamWriter& xml, const QString& name, const QString& value)
{
    xml.writeStartElement(QStringLiteral("Row"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), value);
    xml.writeEndElement();
}

} // namespace

QByteArray MakeSyncDataXml(const TSyncDataXml& data)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("Data"));
    Rows(xml, "Spectrum", data.Spectrum, "F", "V");
    Rows(xml, "Histogram", data.Histogram, "X", "V");
    xml.writeStartElement(QStringLiteral("Indexes"));
    // The Russian display names are written as the name attribute exactly as they stand, so
    // editing one of them changes the document that is sent.
    NamedRow(xml, QStringLiteral("Индекс жизненных сил"), FloatToDotText(data.Health));
    NamedRow(xml, QStringLiteral("Цена адаптации"), FloatToDotText(data.Adaptation));
    NamedRow(xml, QStringLiteral("Скорость биологического старения"), FloatToDotText(data.Aging));
    NamedRow(xml, QStringLiteral("Уровень напряжения"), FloatToDotText(data.Stress));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("PersonalData"));
    NamedRow(xml, QStringLiteral("Идентификатор"), data.NickName);
    NamedRow(xml, QStringLiteral("Возраст"), data.Age);
    NamedRow(xml, QStringLiteral("Пол"), data.Sex);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

void SaveSyncDataXml(const QString& fileName, const TSyncDataXml& data)
{
    QString error;
    // The text that WriteWholeFile puts in error becomes the exception's message.
    if (!WriteWholeFile(fileName, MakeSyncDataXml(data), &error, kKeepFileMode))
        throw EFileError(error);
}

} // namespace pulvex

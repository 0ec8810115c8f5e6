#include "platform/richtext/RtfImages.h"

#include <QTextDocument>
#include <QUrl>
#include <atomic>

namespace pulvex::rtf {

QString NewImageName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("rtfimage:%1").arg(++counter);
}

QString MetafilePlaceholderName(QTextDocument* doc)
{
    const QString name = QStringLiteral("rtfimage:metafile");
    const QUrl url(name);
    if (!doc->resource(QTextDocument::ImageResource, url).isValid()) {
        QImage box(8, 8, QImage::Format_RGB32);
        box.fill(QColor(0xE0, 0xE0, 0xE0));
        for (int i = 0; i < 8; ++i) {
            box.setPixel(i, 0, 0xFF909090);
            box.setPixel(i, 7, 0xFF909090);
            box.setPixel(0, i, 0xFF909090);
            box.setPixel(7, i, 0xFF909090);
        }
        doc->addResource(QTextDocument::ImageResource, url, box);
    }
    return name;
}

bool IsPngData(const QByteArray& bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

bool IsJpegData(const QByteArray& bytes)
{
    return bytes.size() > 3 && static_cast<uchar>(bytes[0]) == 0xFF &&
           static_cast<uchar>(bytes[1]) == 0xD8;
}

} // namespace pulvex::rtf

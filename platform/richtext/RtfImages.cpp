#include "platform/richtext/RtfImages.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>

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

QSize KeptPictureSize(const QSize& natural, const QSizeF& shown)
{
    const auto side = [](int has, double wanted) {
        return std::clamp(static_cast<int>(std::ceil(wanted - 0.01)), 1, std::max(1, has));
    };
    return QSize(side(natural.width(), shown.width()), side(natural.height(), shown.height()));
}

namespace {

// bytes decoded at the size kept for shown x ratio; null when they do not decode.
QImage DecodeAt(const QByteArray& bytes, const char* format, const QSizeF& shown, qreal ratio)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize natural = reader.size();
    if (!natural.isValid())
        return {};
    const QSize kept = KeptPictureSize(natural, shown * ratio);
    if (kept != natural)
        reader.setScaledSize(kept);
    QImage image;
    reader.read(&image);
    return image;
}

} // namespace

QVariant DecodeShownPicture(const QByteArray& bytes, const char* format, const QSizeF& shown,
                            qreal pixelRatio)
{
    // Qt refuses to make an image above its allocation limit (a JPEG is made
    // at up to twice the size asked, then scaled): a picture too large for it
    // at a sharp screen's ratio is kept at the document's, then coarser.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    QImage image;
    for (qreal ratio = std::max<qreal>(1, pixelRatio); image.isNull(); ratio /= 2) {
        image = DecodeAt(bytes, format, shown, ratio);
        const double pixels = shown.width() * ratio * shown.height() * ratio;
        if (limit <= 0 || pixels * 4 * 4 <= double(limit) || ratio < 0.1)
            break; // small enough that the limit was not the cause
    }
    if (image.isNull())
        return {};
    // Qt draws a resource image through a pixmap made from it at every
    // paint: opaque RGB32 or premultiplied alpha are taken as they are, any
    // other form would be copied and scanned each time.
    bool opaque = !image.hasAlphaChannel();
    if (!opaque) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        opaque = true;
        for (int y = 0; opaque && y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            opaque =
                std::all_of(line, line + image.width(), [](QRgb px) { return qAlpha(px) == 255; });
        }
    }
    image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    return image;
}

QByteArray EncodedPicture(const QTextDocument& doc, const QTextImageFormat& fmt)
{
    if (fmt.hasProperty(kPictureData))
        return fmt.property(kPictureData).toByteArray();
    // A copy pasted within the document came through HTML, which keeps only
    // the picture's name: the picture read under that name has the bytes.
    if (fmt.name().startsWith(QLatin1String("rtfimage:")))
        for (const QTextFormat& other : doc.allFormats())
            if (other.isImageFormat() && other.hasProperty(kPictureData) &&
                other.toImageFormat().name() == fmt.name())
                return other.property(kPictureData).toByteArray();
    const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(fmt.name()));
    return res.userType() == QMetaType::QByteArray ? res.toByteArray() : QByteArray();
}

} // namespace pulvex::rtf

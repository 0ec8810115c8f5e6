#include "platform/richtext/DrawDocument.h"
#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray Picture(const QByteArray& bytes, const char* blip, QSize shown)
{
    return "{\\pict\\" + QByteArray(blip) + "\\picwgoal" + QByteArray::number(shown.width() * 15) +
           "\\pichgoal" + QByteArray::number(shown.height() * 15) + "\r\n" + bytes.toHex() + "}";
}

// A note whose pictures all stand below its first screen.
QByteArray NoteWithPicturesBelow(const QList<QByteArray>& pictures, const char* blip, QSize shown)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 60; ++i)
        rtf += "A line of the note above its pictures.\\par ";
    for (const QByteArray& p : pictures)
        rtf += Picture(p, blip, shown) + "\\par ";
    return rtf + "}";
}

// Draws pictures as Qt's own handler does, and notes what each paint of one
// had to start from: an image ready to draw, or bytes to decode first.
class PaintWatch : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSet<QString> drawn;
    int fromBytes = 0;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        return QSizeF(f.width(), f.height());
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                    const QTextFormat& format) override
    {
        const QString name = format.toImageFormat().name();
        const QVariant res = doc->resource(QTextDocument::ImageResource, QUrl(name));
        drawn << name;
        if (res.userType() != QMetaType::QImage) {
            ++fromBytes;
            return;
        }
        painter->drawImage(rect, res.value<QImage>());
    }
};

// A JPEG that says it is width x height pixels, with no more data than a
// small one: its header is all a first reading looks at.
QByteArray JpegClaiming(int width, int height)
{
    QByteArray jpeg = Encoded(TestImage(16, 16), "JPEG");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace

// The pictures of a note are decoded when it is read, at the size they are
// shown, and every later paint of them (all of them, below the first screen
// too) starts from that image instead of the bytes.
TEST(RtfPictures, DecodedOnceAtTheSizeShownAndDrawnFromThat)
{
    const QImage original = TestImage(1200, 900);
    struct Case {
        const char* format;
        const char* blip;
    };
    for (const Case& c : {Case{"JPEG", "jpegblip"}, Case{"PNG", "pngblip"}}) {
        SCOPED_TRACE(c.format);
        const QByteArray bytes = Encoded(original, c.format);
        const QSize shown(300, 225);
        QTextDocument doc;
        ASSERT_TRUE(
            ReadRtf(NoteWithPicturesBelow({bytes, bytes, bytes, bytes}, c.blip, shown), &doc));
        const QList<QTextImageFormat> images = Images(doc);
        ASSERT_EQ(images.size(), 4);
        for (const QTextImageFormat& image : images) {
            const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
            ASSERT_EQ(res.userType(), QMetaType::QImage);
            const QImage kept = res.value<QImage>();
            EXPECT_EQ(kept.size() / qGuiApp->devicePixelRatio(), shown);
            // The right picture: the gradient's middle is where it was.
            const QRgb middle = kept.pixel(kept.width() / 2, kept.height() / 2);
            EXPECT_NEAR(qRed(middle), 127, 12);
            EXPECT_NEAR(qGreen(middle), 127, 12);
            EXPECT_NEAR(qBlue(middle), 90, 12);
            EXPECT_EQ(rtf::EncodedPicture(doc, image), bytes);
        }

        PaintWatch watch;
        doc.documentLayout()->registerHandler(QTextFormat::ImageObject, &watch);
        doc.setTextWidth(500);
        ASSERT_GT(doc.documentLayout()->documentSize().height(), 4 * shown.height());
        QPalette palette;
        DrawWholeDocument(&doc, QSize(500, 300), palette);
        EXPECT_EQ(watch.drawn.size(), 4);
        EXPECT_EQ(watch.fromBytes, 0);
    }
}

// Saving what was read writes each picture back with the very bytes it came
// with, not an image re-encoded from what the screen shows.
TEST(RtfPictures, SavingWritesThePicturesBytesBack)
{
    QImage translucent = TestImage(400, 300).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 400; ++x)
        translucent.setPixel(x, 10, qRgba(0, 0, 0, 0));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* blip;
    };
    const Case cases[] = {
        {"jpeg", Encoded(TestImage(400, 300), "JPEG"), "jpegblip"},
        {"opaque png", Encoded(TestImage(400, 300), "PNG"), "pngblip"},
        {"translucent png", Encoded(translucent, "PNG"), "pngblip"},
        {"jpeg cut short", Encoded(TestImage(400, 300), "JPEG").left(700), "jpegblip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf =
            "{\\rtf1\\ansi Before " + Picture(c.bytes, c.blip, QSize(100, 75)) + " after.\\par}";
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(rtf, &doc));
        const QByteArray saved = WriteRtf(doc);
        EXPECT_TRUE(QByteArray(saved).replace("\r\n", "").contains(c.bytes.toHex())) << c.name;
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(saved, &again));
        const QList<QTextImageFormat> images = Images(again);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(rtf::EncodedPicture(again, images[0]), c.bytes);
        EXPECT_DOUBLE_EQ(images[0].width(), 100);
        EXPECT_DOUBLE_EQ(images[0].height(), 75);
        // What is shown keeps the picture's transparency.
        const QImage kept =
            again.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
        EXPECT_FALSE(kept.isNull());
        EXPECT_EQ(kept.hasAlphaChannel(), std::string(c.name) == "translucent png");
    }
}

// A picture copied and pasted within the notes comes back through HTML, with
// its name only: it is saved with the bytes of the picture it copies.
TEST(RtfPictures, APictureCopiedWithinTheDocumentIsSavedAsRead)
{
    const QByteArray jpeg = Encoded(TestImage(400, 300), "JPEG");
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf("{\\rtf1\\ansi Before " + Picture(jpeg, "jpegblip", QSize(100, 75)) +
                            " after.\\par}",
                        &doc));
    QTextCursor picture(&doc);
    picture.setPosition(7);
    picture.setPosition(8, QTextCursor::KeepAnchor);
    ASSERT_TRUE(picture.charFormat().isImageFormat());
    const QString html = QTextDocumentFragment(picture).toHtml();
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    end.insertFragment(QTextDocumentFragment::fromHtml(html, &doc));
    const QList<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 2);
    ASSERT_FALSE(images[1].hasProperty(rtf::kPictureData)); // what the paste keeps
    const QByteArray saved = QByteArray(WriteRtf(doc)).replace("\r\n", "");
    EXPECT_EQ(saved.count(jpeg.toHex()), 2);
}

// Pictures are kept decoded, so what they take on screen is bounded: a
// picture counts the pixels it is kept in, at most its own.
TEST(RtfPictures, PixelsKeptForPicturesAreBounded)
{
    const QByteArray huge = JpegClaiming(20000, 20000);
    ASSERT_FALSE(huge.isEmpty());
    const QByteArray small = Encoded(TestImage(12, 8), "JPEG");
    struct Case {
        const char* name;
        QByteArray body;
        bool read;
    };
    QByteArray many;
    for (int i = 0; i < 8; ++i)
        many += Picture(huge, "jpegblip", QSize(200, 200));
    const Case cases[] = {
        {"a picture kept at 20000 px square", Picture(huge, "jpegblip", QSize(20000, 20000)),
         false},
        {"large pictures shown small", many, true},
        {"a small picture shown large", Picture(small, "jpegblip", QSize(20000, 20000)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QString error;
        EXPECT_EQ(ReadRtf("{\\rtf1 " + c.body + "}", &doc, &error), c.read) << c.name;
        if (!c.read) {
            EXPECT_TRUE(error.contains("million pixels")) << error.toStdString();
        }
    }
}

// A picture shown larger than Qt makes one image is kept coarser, drawn at its
// size, rather than lost to a grey box.
TEST(RtfPictures, APictureTooLargeForOneImageIsKeptCoarser)
{
    const QByteArray rtf =
        "{\\rtf1 " + Picture(JpegClaiming(12000, 12000), "jpegblip", QSize(12000, 12000)) + "}";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, &doc));
    const QList<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 1);
    EXPECT_DOUBLE_EQ(images[0].width(), 12000);
    const QImage kept =
        doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_GE(kept.width(), 1000);
    EXPECT_EQ(kept.width(), kept.height());
    EXPECT_LE(kept.sizeInBytes(), qint64(QImageReader::allocationLimit()) * 1024 * 1024);
}

#include "test_rtf_pictures.moc"

/*
 * Puts pictures and charts into editor documents and draws charts on any painter. A picture
 * becomes an image resource under a fresh name, referenced by an image format at the cursor. A
 * chart becomes an object-replacement character whose format carries the item type, the size and a
 * guarded pointer to the chart widget. The one TRVChartItemInfo handler, registered per document,
 * reads that format back to size and paint the item. It draws a pixel image on screen and the
 * widget's own drawing on printers and vector painters.
 */
#include "platform/richedit/RichEditPictures.h"

#include "platform/gui/WidgetPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <atomic>

namespace pulvex {

namespace {

// The format property holding the chart of an item.
constexpr int kChartProperty = QTextFormat::UserProperty + 1;

QUrl NewImageName()
{
    // Shared by all documents and starts at 1, so names such as "pulvex-image:1" never repeat
    // within one run.
    static std::atomic<quint64> counter{0};
    return QUrl(QStringLiteral("pulvex-image:%1").arg(++counter));
}

// Painters that end in pixels get the chart's picture; the others (printer, PDF,
// SVG, a recorded picture) get its drawing.
bool DrawsPixels(const QPainter* painter)
{
    const QPaintEngine* engine = painter->paintEngine();
    // A painter without an engine is treated as drawing pixels.
    if (!engine)
        return true;
    switch (engine->type()) {
    case QPaintEngine::Raster:
    case QPaintEngine::OpenGL:
    case QPaintEngine::OpenGL2:
        return true;
    default:
        return false;
    }
}

void InsertImageResource(QWidget* editor, const QVariant& resource, const QSize& size)
{
    auto* edit = qobject_cast<QTextEdit*>(editor);
    // Editors that accept only plain text, widgets other than QTextEdit, and empty sizes are all
    // ignored.
    if (!edit || !edit->acceptRichText() || size.isEmpty())
        return;
    const QUrl name = NewImageName();
    edit->document()->addResource(QTextDocument::ImageResource, name, resource);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(size.width());
    format.setHeight(size.height());
    QTextCursor cursor = edit->textCursor();
    // Replaces any selection. Handing the cursor back to the editor leaves the caret after the
    // picture.
    cursor.insertImage(format);
    edit->setTextCursor(cursor);
}

} // namespace

void InsertBitmapIntoRichEdit(QWidget* editor, const QImage& image)
{
    if (image.isNull())
        return;
    // QImage shares its pixels: the resource keeps them alive after the caller's copy is gone.
    InsertImageResource(editor, QVariant(image), image.size());
}

void InsertBitmapIntoRichEdit(QWidget* editor, const QByteArray& encoded, const QSize& size)
{
    if (encoded.isEmpty())
        return;
    InsertImageResource(editor, QVariant(encoded), size);
}

// A format without width or height properties yields zero for that side.
QSizeF TRVChartItemInfo::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QTextCharFormat f = format.toCharFormat();
    return {f.doubleProperty(QTextFormat::ImageWidth), f.doubleProperty(QTextFormat::ImageHeight)};
}

void TRVChartItemInfo::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                  const QTextFormat& format)
{
    // QPointer becomes null once the chart widget is destroyed, and the item then draws nothing.
    auto chart = format.property(kChartProperty).value<QPointer<QWidget>>();
    if (!chart || rect.isEmpty())
        return;
    if (DrawsPixels(painter)) {
        // The chart is rendered to an image at each paint and stretched into the item's rectangle.
        painter->drawImage(rect, RenderWidgetImage(chart));
        return;
    }
    PaintWidgetScaled(*painter, chart, rect);
}

TRVChartItemInfo& TRVChartItemInfo::Instance()
{
    static TRVChartItemInfo handler;
    return handler;
}

void RegisterChartItems(QTextDocument* doc)
{
    if (!doc)
        return;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // Registering only when the handler is missing makes repeated calls harmless.
    if (layout->handlerForObject(TRVChartItemInfo::ObjectType) != &TRVChartItemInfo::Instance())
        layout->registerHandler(TRVChartItemInfo::ObjectType, &TRVChartItemInfo::Instance());
}

void InsertChartItem(QTextCursor& cursor, QWidget* chart, const QSizeF& size)
{
    if (!chart || cursor.isNull())
        return;
    RegisterChartItems(cursor.document());
    QTextCharFormat format;
    format.setObjectType(TRVChartItemInfo::ObjectType);
    format.setProperty(QTextFormat::ImageWidth, size.width());
    format.setProperty(QTextFormat::ImageHeight, size.height());
    format.setProperty(kChartProperty, QVariant::fromValue(QPointer<QWidget>(chart)));
    // Qt stands one object-replacement character in for the item, and its format routes layout and
    // painting to the chart handler.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

} // namespace pulvex

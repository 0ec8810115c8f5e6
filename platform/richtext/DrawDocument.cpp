/*
 * Paints a document's laid-out area into a reused viewport-sized image, tile by tile, left to
 * right and top to bottom. The image is thrown away; the point is the work the layout does while
 * it paints.
 */
#include "platform/richtext/DrawDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>

#include <algorithm>

namespace pulvex {

void DrawWholeDocument(QTextDocument* doc, const QSize& viewport, const QPalette& palette)
{
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QSizeF size = layout->documentSize();
    // At least one pixel each way, so an empty viewport still lets the loops advance.
    const QSize piece(std::max(1, viewport.width()), std::max(1, viewport.height()));
    QImage screen(piece, QImage::Format_RGB32);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    // A document 900 high with a 400-pixel viewport is painted in rows starting at 0, 400 and 800.
    for (qreal top = 0; top < size.height(); top += piece.height())
        for (qreal left = 0; left < size.width(); left += piece.width()) {
            screen.fill(palette.base().color());
            // Built inside the loop, so each painter ends before the next fill of the image.
            QPainter painter(&screen);
            painter.translate(-left, -top);
            // Limits drawing to this tile, given in document coordinates like the translated
            // painter.
            context.clip = QRectF(QPointF(left, top), QSizeF(piece));
            layout->draw(&painter, context);
        }
}

} // namespace pulvex

/*
 * QTextEdit that paints the program's list markers over Qt's own text after each paint. The scroll
 * position is turned into a document-space offset, the painter and the damaged rectangle are moved
 * into document coordinates by it, and the markers are drawn with the selection colours Qt would
 * use.
 */
#include "platform/richedit/RichTextEdit.h"

#include "platform/richtext/RtfListMarkers.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace pulvex {

RichTextEdit::RichTextEdit(QWidget* parent) : QTextEdit(parent)
{
    // Keeps the text width fixed, so a scroll bar appearing later cannot trigger a second layout
    // of large tables.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void RichTextEdit::paintEvent(QPaintEvent* event)
{
    // Qt paints first, so the markers land on top of its text.
    QTextEdit::paintEvent(event);
    // The document's coordinates, as QTextEdit scrolls them.
    const QScrollBar* h = horizontalScrollBar();
    // In right-to-left layout the horizontal offset counts from the far end: maximum 200 with
    // value 50 gives 150.
    const QPoint offset(isRightToLeft() ? h->maximum() - h->value() : h->value(),
                        verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.translate(-offset);
    // The selection's colours as QTextEdit takes them: by focus, not by state.
    QPalette palette = this->palette();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setBrush(role, palette.brush(group, role));
    rtf::DrawListMarkers(&painter, *document(), QRectF(event->rect().translated(offset)), palette,
                         textCursor());
}

} // namespace pulvex

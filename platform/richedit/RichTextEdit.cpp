#include "platform/richedit/RichTextEdit.h"

#include "platform/richtext/RtfListMarkers.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace pulvex {

void RichTextEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // The document's coordinates, as QTextEdit scrolls them.
    const QScrollBar* h = horizontalScrollBar();
    const QPoint offset(isRightToLeft() ? h->maximum() - h->value() : h->value(),
                        verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.translate(-offset);
    QPalette palette = this->palette();
    palette.setCurrentColorGroup(hasFocus() ? QPalette::Active : QPalette::Inactive);
    rtf::DrawListMarkers(&painter, *document(), QRectF(event->rect().translated(offset)), palette,
                         textCursor());
}

} // namespace pulvex

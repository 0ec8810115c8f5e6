/*
 * Draws the main window's icons in code with QPainter on 32-pixel transparent canvases. They are
 * built from a few shared pieces: a rounded tile carrying a heartbeat line, a person figure, and a
 * round badge with a sign in the lower right. Make wraps each drawing so that it runs only when
 * IconMadeOnFirstUse asks for the picture, not when a list is filled. The list builders append in
 * a fixed order because a picture is found by its position. MakeToolIcon picks one drawing per
 * enum value.
 */
#include "mainwindow/Icons.h"

#include "platform/gui/IconMadeOnFirstUse.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pulvex {

namespace {
// Shared palette of the icons; the search and help icons add one colour of their own.
const QColor Teal(38, 128, 140), Red(196, 56, 48), Green(46, 140, 70), Amber(222, 150, 30),
    Grey(140, 140, 146), Violet(120, 80, 160), Ink(60, 66, 80);

QPixmap Canvas(int size = 32)
{
    QPixmap pm(size, size);
    // A new QPixmap's content is undefined, so it is cleared to transparent to keep everything
    // outside the drawn shapes see-through.
    pm.fill(Qt::transparent);
    return pm;
}

// Heartbeat trace across r: flat to 30% of the width, up by 38% of the height, down by as much, a
// smaller rise, then flat from 70% to the right edge.
void Pulse(QPainter& p, const QRectF& r, const QColor& c, qreal width = 2.2)
{
    QPainterPath path;
    const qreal y = r.center().y();
    const qreal x0 = r.left(), w = r.width(), h = r.height();
    path.moveTo(x0, y);
    path.lineTo(x0 + w * 0.30, y);
    path.lineTo(x0 + w * 0.40, y - h * 0.38);
    path.lineTo(x0 + w * 0.52, y + h * 0.38);
    path.lineTo(x0 + w * 0.62, y - h * 0.12);
    path.lineTo(x0 + w * 0.70, y);
    path.lineTo(x0 + w, y);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A 28-pixel rounded square inset 2 pixels from each edge, with the white heartbeat inside. It is
// the base of the session and seance pictures.
void Tile(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    Pulse(p, QRectF(5, 6, 22, 20), Qt::white);
}

// An 11-pixel head and a curved shoulder shape whose base sits at at.y + 29. The default x of 13
// sets the figure left of centre, so a badge in the lower right leaves it visible.
void Person(QPainter& p, const QColor& c, const QPointF& at = {13, 0})
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(at.x() - 5.5, at.y() + 4, 11, 11));
    QPainterPath body;
    body.moveTo(at.x() - 11, at.y() + 29);
    body.cubicTo(at.x() - 11, at.y() + 17, at.x() + 11, at.y() + 17, at.x() + 11, at.y() + 29);
    body.closeSubpath();
    p.drawPath(body);
}

// A 13-pixel badge at (18,18) with a white rim so it stands out from what lies under it. sign
// selects the white mark: '+', '-', 'x', 'v' (tick) or '^' (arrow up); any other character leaves
// the badge blank.
void Badge(QPainter& p, const QColor& c, QChar sign)
{
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(c);
    p.drawEllipse(QRectF(18, 18, 13, 13));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF m(24.5, 24.5);
    // '+' and '-' share the horizontal bar; only '+' adds the vertical one below.
    if (sign == u'+' || sign == u'-')
        p.drawLine(m - QPointF(3.5, 0), m + QPointF(3.5, 0));
    if (sign == u'+')
        p.drawLine(m - QPointF(0, 3.5), m + QPointF(0, 3.5));
    if (sign == u'x') {
        p.drawLine(m - QPointF(3, 3), m + QPointF(3, 3));
        p.drawLine(m - QPointF(3, -3), m + QPointF(3, -3));
    }
    if (sign == u'v') {
        p.drawLine(m + QPointF(-3.5, 0), m + QPointF(-1, 2.8));
        p.drawLine(m + QPointF(-1, 2.8), m + QPointF(3.5, -2.8));
    }
    if (sign == u'^') {
        p.drawLine(m + QPointF(0, 3.5), m + QPointF(0, -3.5));
        p.drawLine(m + QPointF(-3, -0.5), m + QPointF(0, -3.5));
        p.drawLine(m + QPointF(3, -0.5), m + QPointF(0, -3.5));
    }
}

// Drawn when first shown: most of the start-up's icons sit in menus and lists.
template <class Draw>
QIcon Make(Draw draw)
{
    // draw is captured by value. Antialiasing is set before each drawing so that curves and
    // circles get soft edges.
    return IconMadeOnFirstUse([draw] {
        QPixmap pm = Canvas();
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        // The painter is ended before the pixmap is wrapped in an icon, so painting on it is
        // finished.
        p.end();
        return QIcon(pm);
    });
}
} // namespace

QList<QIcon> MakeSessionImages()
{
    QList<QIcon> images;
    // These go to list positions 0, 1 and 2; per the header, main-list pictures 14 to 16 map to
    // them by subtracting 14.
    images << Make([](QPainter& p) { Tile(p, Violet); }); // 14 game
    images << Make([](QPainter& p) { Tile(p, Teal); });   // 15 base and monitoring
    images << Make([](QPainter& p) { Tile(p, Green); });  // 16 training session
    return images;
}

QList<QIcon> MakeTreeImages()
{
    QList<QIcon> images;
    // The position in this list is the picture index. Entries 5, 6 and 8 are plain grey tiles, but
    // they still fill their places so that the later indexes stay put.
    images << Make([](QPainter& p) { // 0: unfinished
        // A clock face with one hand pointing up and one to the lower right.
        p.setPen(QPen(Grey, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
    });
    images << Make([](QPainter& p) { Tile(p, Teal); });                           // 1
    images << Make([](QPainter& p) { Tile(p, Teal); Badge(p, Green, u'^'); });    // 2 sent
    images << Make([](QPainter& p) { Tile(p, Teal); Badge(p, Amber, u'+'); });    // 3 reply
    images << Make([](QPainter& p) { Tile(p, Teal); Badge(p, Green, u'v'); });    // 4 viewed
    images << Make([](QPainter& p) { Tile(p, Grey); });                           // 5
    images << Make([](QPainter& p) { Tile(p, Grey); });                           // 6
    images << Make([](QPainter& p) {                                              // 7 game
        p.setPen(Qt::NoPen);
        p.setBrush(Violet);
        p.drawRoundedRect(QRectF(2, 8, 28, 17), 8, 8);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15, 8, 3));
        p.drawRect(QRectF(9.5, 12.5, 3, 8));
        p.drawEllipse(QRectF(20, 12, 4, 4));
        p.drawEllipse(QRectF(23, 17, 4, 4));
    });
    images << Make([](QPainter& p) { Tile(p, Grey); });                           // 8
    images << Make([](QPainter& p) {                                              // 9 training
        p.setPen(Qt::NoPen);
        // Rings of radius 13, 8.5 and 4 in green, white and green, with a green centre dot, form a
        // target.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i % 2 == 0 ? Green : Qt::white);
            const qreal r = 13 - i * 4.5;
            p.drawEllipse(QPointF(16, 16), r, r);
        }
        p.setBrush(Green);
        p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
    });
    return images;
}

QIcon MakeToolIcon(TToolIcon kind)
{
    // A kind outside the enum matches no case and falls through to an empty icon.
    switch (kind) {
    case tiPatientAdd:
        return Make([](QPainter& p) { Person(p, Ink); Badge(p, Green, u'+'); });
    case tiPatientDel:
        return Make([](QPainter& p) { Person(p, Ink); Badge(p, Red, u'x'); });
    case tiPatientInfo:
        return Make([](QPainter& p) { Person(p, Ink); Badge(p, Teal, u'v'); });
    case tiPatientFind:
        return Make([](QPainter& p) {
            p.setPen(QPen(Ink, 3.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(QColor(220, 236, 240));
            p.drawEllipse(QRectF(4, 4, 17, 17));
            p.drawLine(QPointF(19, 19), QPointF(28, 28));
        });
    case tiSeanceAdd:
        return Make([](QPainter& p) { Tile(p, Teal); Badge(p, Green, u'+'); });
    case tiSeanceDel:
        return Make([](QPainter& p) { Tile(p, Teal); Badge(p, Red, u'x'); });
    case tiSetup:
        return Make([](QPainter& p) {
            p.setPen(QPen(Ink, 4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(9, 9, 14, 14));
            // Eight teeth, one every 45 degrees, each a line from radius 8 to 13 around (16,16).
            // save and restore undo the translate and rotate before the next tooth.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(16, 16);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, 8), QPointF(0, 13));
                p.restore();
            }
        });
    case tiHelp:
        return Make([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(52, 104, 176));
            p.drawEllipse(QRectF(3, 3, 26, 26));
            // Drawn, not written: a font of its own size would cost the start-up a
            // font engine for one glyph.
            QPainterPath hook;
            hook.moveTo(11.8, 12.6);
            // The hook of the question mark: an arc starting at its left side and swept 235
            // degrees clockwise, then straight down to y 18.6. The dot below is drawn separately.
            hook.arcTo(QRectF(11.8, 7.9, 8.4, 8.4), 180, -235);
            hook.lineTo(16, 17.2);
            hook.lineTo(16, 18.6);
            p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(hook);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(16, 23.3), 1.9, 1.9);
        });
    case tiMail:
        return Make([](QPainter& p) {
            p.setPen(QPen(Ink, 2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4, 8, 24, 17));
            p.drawLine(QPointF(4, 8), QPointF(16, 18));
            p.drawLine(QPointF(28, 8), QPointF(16, 18));
        });
    case tiImport:
        return Make([](QPainter& p) { Tile(p, Grey); Badge(p, Green, u'^'); });
    case tiShowCourse:
    case tiShowPatients:
        // kind is captured because two values share this drawing. d = 1 (course) makes the chevron
        // point right, from (9,8) through (21,16) to (9,24). d = -1 mirrors it to point left.
        return Make([kind](QPainter& p) {
            p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal d = kind == tiShowCourse ? 1 : -1;
            p.drawLine(QPointF(16 - 7 * d, 8), QPointF(16 + 5 * d, 16));
            p.drawLine(QPointF(16 + 5 * d, 16), QPointF(16 - 7 * d, 24));
        });
    }
    return {};
}

} // namespace pulvex

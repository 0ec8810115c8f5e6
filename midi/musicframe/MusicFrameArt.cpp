/*
 * Paints the music frame's pictures with QPainter: 64x64 transparent toolbar icons chosen by
 * TMusicIcon, the volume slider's background and the round slider knob. All of them draw
 * antialiased from two shared colours, an ink for outlines and shapes and an accent for play, the
 * MIDI save note and the wedge's full end. The wedge starts at x = 55, the same start VolumeAt and
 * VolumeKnobLeft use to turn a knob position into a velocity.
 */
#include "midi/musicframe/MusicFrameArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pulvex {

namespace {

const QColor kInk(0x3A, 0x4A, 0x5C);
const QColor kAccent(0x2E, 0x7D, 0x32);

// The head is an ellipse tilted 20 degrees about head, drawn inside a saved and restored transform
// so the stem rectangle after it stays upright; the stem rises 2.4 sizes from the head's right
// side.
void NoteGlyph(QPainter& p, QPointF head, double size)
{
    p.save();
    p.translate(head);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), size * 0.62, size * 0.42);
    p.restore();
    p.drawRect(QRectF(head.x() + size * 0.48, head.y() - size * 2.4, size * 0.16, size * 2.4));
}

QPixmap DrawIcon(TMusicIcon kind)
{
    const int S = 64;
    QPixmap pm(S, S);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Shapes are filled with the ink brush and no pen unless a case sets its own.
    p.setBrush(kInk);
    switch (kind) {
    case TMusicIcon::Play: {
        QPainterPath path;
        path.moveTo(20, 12);
        path.lineTo(52, 32);
        path.lineTo(20, 52);
        path.closeSubpath();
        p.setBrush(kAccent);
        p.drawPath(path);
        break;
    }
    case TMusicIcon::Pause:
        p.drawRoundedRect(QRectF(17, 12, 11, 40), 2, 2);
        p.drawRoundedRect(QRectF(36, 12, 11, 40), 2, 2);
        break;
    case TMusicIcon::NormalSpeed:
    case TMusicIcon::FastSpeed: {
        // One arrow for the usual pace, two filled ones for six-fold.
        const bool fast = kind == TMusicIcon::FastSpeed;
        if (!fast)
            p.setBrush(QColor(0x9A, 0xA4, 0xAE));
        for (int i = 0; i < 2; ++i) {
            QPainterPath path;
            const double x = 10 + i * 22;
            path.moveTo(x, 16);
            path.lineTo(x + 22, 32);
            path.lineTo(x, 48);
            path.closeSubpath();
            p.drawPath(path);
        }
        break;
    }
    case TMusicIcon::Stop:
        p.drawRoundedRect(QRectF(15, 15, 34, 34), 3, 3);
        break;
    case TMusicIcon::Instrument: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kInk, 3));
        p.drawRoundedRect(QRectF(6, 18, 52, 30), 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Four black keys on the outlined box, with a gap where i = 2.
        for (int i = 0; i < 5; ++i)
            if (i != 2)
                p.drawRect(QRectF(14 + i * 8.5, 18, 5, 17));
        break;
    }
    case TMusicIcon::SaveMidi:
    case TMusicIcon::SaveNotes: {
        // A page with a white fill; the notes icon adds five staff lines and an ink note, the MIDI
        // icon an accent note.
        p.setBrush(Qt::white);
        p.setPen(QPen(kInk, 2.5));
        p.drawRoundedRect(QRectF(12, 6, 40, 52), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kind == TMusicIcon::SaveMidi ? kAccent : kInk);
        if (kind == TMusicIcon::SaveNotes) {
            p.setPen(QPen(kInk, 1.5));
            for (int i = 0; i < 5; ++i)
                p.drawLine(QPointF(17, 18 + i * 5), QPointF(47, 18 + i * 5));
            p.setPen(Qt::NoPen);
        }
        NoteGlyph(p, QPointF(28, 46), 8);
        break;
    }
    case TMusicIcon::Copy:
        p.setBrush(Qt::white);
        p.setPen(QPen(kInk, 3));
        p.drawRoundedRect(QRectF(8, 8, 32, 38), 3, 3);
        // The second page is drawn last with a white fill, so it covers the first where they
        // overlap.
        p.drawRoundedRect(QRectF(24, 18, 32, 38), 3, 3);
        break;
    }
    return pm;
}

} // namespace

QIcon MusicIcon(TMusicIcon kind)
{
    // The pixmap is painted anew on every call.
    return QIcon(DrawIcon(kind));
}

QPixmap VolumeSliderPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = size.height(), w = size.width();
    // Speaker.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPainterPath speaker;
    speaker.moveTo(10, h / 2 - 5);
    speaker.lineTo(17, h / 2 - 5);
    speaker.lineTo(27, h / 2 - 12);
    speaker.lineTo(27, h / 2 + 12);
    speaker.lineTo(17, h / 2 + 5);
    speaker.lineTo(10, h / 2 + 5);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 2));
    // Two arcs right of the speaker, from -50 to +50 degrees in Qt's sixteenths of a degree.
    p.drawArc(QRectF(24, h / 2 - 8, 12, 16), -50 * 16, 100 * 16);
    p.drawArc(QRectF(26, h / 2 - 13, 18, 26), -50 * 16, 100 * 16);
    // Wedge.
    QPainterPath wedge;
    // The wedge's point sits at x = 55 at mid height and widens to almost full height 8 px before
    // the right edge; the gradient lightens towards the point.
    wedge.moveTo(55, h / 2 + 1);
    wedge.lineTo(w - 8, 5);
    wedge.lineTo(w - 8, h - 4);
    wedge.closeSubpath();
    QLinearGradient fill(55, 0, w - 8, 0);
    fill.setColorAt(0, QColor(0xB8, 0xE0, 0xB8));
    fill.setColorAt(1, kAccent);
    p.setPen(QPen(QColor(0x70, 0x80, 0x70), 1));
    p.setBrush(fill);
    p.drawPath(wedge);
    return pm;
}

QPixmap KnobPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 px so the 1.5 px outline stays inside the pixmap; the gradient's centre is
    // moved up and left by a fifth of the size to make a highlight.
    const QRectF r(1.5, 1.5, size.width() - 3, size.height() - 3);
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0x7A, 0x8A, 0x9C));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(g);
    p.drawEllipse(r);
    return pm;
}

} // namespace pulvex

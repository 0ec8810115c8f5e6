/*
 * Supplies the pieces of an animated form switch: a millisecond clock for the start and current
 * ticks, a progress fraction computed from them, and a frame composer that uses that fraction to
 * draw part of the new picture over the old one into a work image. None of the functions keeps
 * state of its own. The caller holds the start tick, both pictures and the work image between
 * frames.
 */
#include "mainwindow/FormTransition.h"

#include "platform/core/RtlText.h"

#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cmath>

namespace pulvex {

uint32_t TransitionClock()
{
    using namespace std::chrono;
    // Only the low 32 bits of the steady count are kept; TransitionProgress bridges the wrap by
    // subtracting unsigned.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double TransitionProgress(uint32_t startTick, uint32_t now, int interval)
{
    if (interval <= 0)
        return 1.0;
    // Unsigned subtraction: start 0xFFFFFF00 and now 0x00000064 give 356 ms elapsed, not a
    // negative number.
    const uint32_t elapsed = now - startTick;
    // Example: 150 ms into a 300 ms interval gives 0.5. Anything past the end is clamped to 1, so
    // the last frame is exactly the new picture.
    const double p = double(elapsed) / double(interval);
    return p > 1.0 ? 1.0 : p;
}

void ComposeTransitionFrame(QImage& work, const QImage& oldPic, const QImage& newPic,
                            TFormTransition effect, double p)
{
    const int w = work.width();
    const int h = work.height();
    QPainter painter(&work);
    // Source mode makes the first draw replace every pixel of work, so nothing of the previous
    // frame is left.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    switch (effect) {
    case ftAlpha: {
        painter.drawImage(0, 0, oldPic);
        // With p = 0.5, 127.5 rounds half to even to 128, so the opacity is 128/255.
        const int alpha = int(RoundHalfEven(255.0 * p));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(alpha / 255.0);
        painter.drawImage(0, 0, newPic);
        break;
    }
    case ftMoveLeft: {
        // With w = 175 and p = 0.5, s = 88 (87.5 to even). The old picture's right 87 columns move
        // to x 0, and the new picture's left 88 columns fill x 87..174. The guards skip zero-width
        // parts at p = 0 and p = 1.
        const int s = int(RoundHalfEven(w * p));
        if (w - s > 0)
            painter.drawImage(QPoint(0, 0), oldPic, QRect(s, 0, w - s, h));
        if (s > 0)
            painter.drawImage(QPoint(w - s, 0), newPic, QRect(0, 0, s, h));
        break;
    }
    case ftMoveRight: {
        const int s = int(RoundHalfEven(w * p));
        if (w - s > 0)
            painter.drawImage(QPoint(s, 0), oldPic, QRect(0, 0, w - s, h));
        if (s > 0)
            painter.drawImage(QPoint(0, 0), newPic, QRect(w - s, 0, s, h));
        break;
    }
    case ftCircle: {
        painter.drawImage(0, 0, oldPic);
        // The radius grows to the full diagonal, so at p = 1 the circle around the centre covers
        // every corner.
        const int r = int(RoundHalfEven(std::sqrt(double(w) * w + double(h) * h) * p));
        QPainterPath clip;
        clip.addEllipse(QRect(w / 2 - r, h / 2 - r, 2 * r, 2 * r));
        painter.setClipPath(clip);
        painter.drawImage(0, 0, newPic);
        break;
    }
    }
}

} // namespace pulvex

#pragma once
// Frames of the animated switch between the two list forms of the main window,
// composed off screen so that no frame is ever shown half drawn.
#include <QImage>
#include <cstdint>

namespace pulvex {

enum TFormTransition { ftAlpha, ftMoveLeft, ftMoveRight, ftCircle };

// Milliseconds of a free-running 32-bit clock; it wraps after about 49 days.
uint32_t TransitionClock();
// Progress 0..1 of a transition of `interval` ms (above 0); the difference is
// taken modulo 2^32, so a wrap of the clock does no harm.
double TransitionProgress(uint32_t startTick, uint32_t now, int interval);
// Writes frame p (0..1) of the effect from `oldPic` to `newPic` into `work`;
// all three have the same size.
void ComposeTransitionFrame(QImage& work, const QImage& oldPic, const QImage& newPic,
                            TFormTransition effect, double p);

} // namespace pulvex

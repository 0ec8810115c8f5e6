#pragma once
// Failures that the device cannot cause, made to happen on purpose so that tests can see
// how the library copes: allocations and thread creation. Also the pace of the lines a
// lasting failure repeats, which tests shorten.

#include <chrono>

namespace qorvel::testing {

enum class TFailPoint { None, ControlBlock, FrameRing, ThreadCreation, ThreadBuffer, StopEvent };

// The next time the library reaches this point, it fails there (once).
void FailNext(TFailPoint point);
// True (and forgotten) when the point was armed.
bool ShouldFail(TFailPoint point);

// A failure that lasts (an unplugged bridge fails every poll) is logged once, then again
// only after this much time: a minute unless a test set another.
std::chrono::milliseconds RepeatedFailureInterval();
void SetRepeatedFailureInterval(std::chrono::milliseconds interval);

} // namespace qorvel::testing

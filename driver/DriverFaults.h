#pragma once
// Failures that the device cannot cause, made to happen on purpose so that tests can see
// how the library copes: allocations and thread creation.

namespace qorvel::testing {

enum class TFailPoint { None, ControlBlock, FrameRing, ThreadCreation, ThreadBuffer, StopEvent };

// The next time the library reaches this point, it fails there (once).
void FailNext(TFailPoint point);
// True (and forgotten) when the point was armed.
bool ShouldFail(TFailPoint point);

} // namespace qorvel::testing

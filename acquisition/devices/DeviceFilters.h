#pragma once
// The four mains and band filters of the ECG and pulse-oximeter devices, all Butterworth.
#include "acquisition/dsp/dspIIRFilter.h"

namespace pulvex {

// F1 band-stop 40-60 Hz (order 2), F4 band-stop 50-70 Hz (2), F2 high-pass 0.2 Hz (1),
// F3 low-pass 36 Hz (4), designed in that order at `rate`.
void SetupDeviceFilters(TdspIIRFilter& F1, TdspIIRFilter& F2, TdspIIRFilter& F3, TdspIIRFilter& F4,
                        float rate);

} // namespace pulvex

#pragma once
// The frame record the driver libraries hand out and the types of the five entries the device
// objects bind. Every driver the program loads (the pulse oximeter's and the ECG devices') has
// the shape of qorvel_v3's.
#include "driver/QorvelApi.h"

namespace pulvex {

using ::PDataFrame;
using ::TDataFrame;
using ::TDLLClose;
using ::TDLLOpen;
using ::TDLLRead;
using ::TDLLStart;
using ::TDLLStop;

} // namespace pulvex

#pragma once
// Range limits of a usable RR interval, in seconds. The main window sets them
// from the options file once at start-up; every other reader only reads them.

namespace pulvex {

extern float RR_Bad_Min; // 0.3 s
extern float RR_Bad_Max; // 1.7 s

} // namespace pulvex

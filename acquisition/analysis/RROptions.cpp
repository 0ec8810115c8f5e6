#include "acquisition/analysis/RROptions.h"

namespace pulvex {

float RR_Bad_Min = 0.3f;
float RR_Bad_Max = 1.7f;

} // namespace pulvex

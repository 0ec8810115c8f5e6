#pragma once
// The scattergram: each usable interval against the one after it, in seconds.
#include "acquisition/analysis/RRData.h"

#include <QPointF>
#include <vector>

namespace pulvex {

// Intervals outside 0.3 … 1.7 s are dropped with both neighbours (an artefact
// usually spoils the beats around it as well); the right neighbour is not itself
// examined. Each remaining pair (v[n], v[n+1]) gives the point X = v[n+1], Y = v[n].
std::vector<QPointF> MakeScattergram(const RRList& List);

} // namespace pulvex

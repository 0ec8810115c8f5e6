#pragma once
// A display of the results view that the analysis refreshes: the view calls
// every display it was given, in the order given, at the points where its
// refresh order puts the displays (intervalogram and signal chart first, then
// scattergram, spectrum, pies, statistics, histogram, indexes, conclusion,
// atlas, heart song).
#include "review/SessionRecords.h"

namespace pulvex {

class TSignalsViewModel;

class TResultsDisplay {
public:
    virtual ~TResultsDisplay() = default;
    // The view is emptied (before a session loads, or for an empty view).
    virtual void ClearDisplay() {}
    // The session's intervalogram limits in ms (scattergram and histogram
    // axes follow them).
    virtual void ApplyIVGLimits(const TIVGLimits& /*limits*/) {}
    // After every analysis: view.RRList with its IsYellow marks, view.Indices
    // (zeroed when view.IndicesValid is false: fewer than three usable
    // intervals), view.Intervalogram and view.InvalidRR.
    virtual void ShowAnalysis(const TSignalsViewModel& view) = 0;
};

} // namespace pulvex

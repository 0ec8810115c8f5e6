#pragma once
// The analysis displays as a display of the results view: the view's Recalculate
// refreshes them after its own charts, and its limits and emptying reach them.
#include "review/ResultsDisplay.h"
#include "review/analysis/AnalysisDisplays.h"

namespace pulvex {

class TAnalysisResultsDisplay : public TAnalysisDisplays, public TResultsDisplay {
    Q_OBJECT
public:
    using TAnalysisDisplays::TAnalysisDisplays;

    void ClearDisplay() override;
    void ApplyIVGLimits(const TIVGLimits& limits) override;
    // The view has run the interval check: its intervalogram is shown, not made again.
    void ShowAnalysis(const TSignalsViewModel& view) override;
};

} // namespace pulvex

#include "review/analysis/AnalysisResultsDisplay.h"

#include "review/SignalsViewModel.h"

namespace pulvex {

void TAnalysisResultsDisplay::ClearDisplay()
{
    Clear();
}

void TAnalysisResultsDisplay::ApplyIVGLimits(const TIVGLimits& limits)
{
    ApplyIntervalogramLimits(limits.Low, limits.High);
}

void TAnalysisResultsDisplay::ShowAnalysis(const TSignalsViewModel& view)
{
    TAnalysisDisplays::ShowAnalysis(view.RRList, view.Intervalogram, view.Indices);
}

} // namespace pulvex

#include "review/analysis/HistogramDisplay.h"

#include "review/analysis/AnalysisColors.h"
#include "shell/lang/LangTables.h"

namespace pulvex {

std::vector<THistogramBar> MakeHistogram(const TRRIndices& Ind)
{
    long long total = 0;
    for (int c : Ind.HistogramCounts)
        total += c;
    std::vector<THistogramBar> bars;
    if (total <= 0)
        return bars;
    bars.reserve(Ind.HistogramCounts.size());
    for (size_t i = 0; i < Ind.HistogramCounts.size(); ++i) {
        const double from = 300.0 + 50.0 * double(i);
        bars.push_back({from, from + 50.0, double(Ind.HistogramCounts[i]) / double(total)});
    }
    return bars;
}

const std::array<THistogramBand, 5>& HistogramColorBands()
{
    static const std::array<THistogramBand, 5> bands = {{
        {0, 667, clRed, 0.8, true},
        {667, 750, clYellow, 0.6, true},
        {750, 850, clLime, 0.6, true},
        {850, 1000, clYellow, 0.6, false},
        {1000, 2000, clRed, 0.8, true},
    }};
    return bands;
}

std::array<THistogramLegendEntry, 3> HistogramLegend()
{
    return {{
        {GetLangText("svf.histcolor1", "Относительная норма") + " ", clLime},
        {GetLangText("svf.histcolor2", "Напряжение") + " ", clYellow},
        {GetLangText("svf.histcolor3", "Зона риска") + " ", clRed},
    }};
}

} // namespace pulvex

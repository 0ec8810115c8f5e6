#include "review/analysis/StatisticsTable.h"

#include "review/analysis/DisplayNumbers.h"
#include "shell/lang/LangTables.h"

namespace pulvex {

std::array<TStatisticsRow, 5> MakeStatisticsTable(const TRRIndices& Ind)
{
    return {{
        {GetLangText("svf.params.mean", "RRNN, мс"), DisplayShortText(Ind.RRNN)},
        {GetLangText("svf.params.pulse", "HR, уд./мин."), DisplayShortText(float(Ind.HR))},
        {GetLangText("svf.params.x", "ВР, MxDMn, мс"), DisplayShortText(Ind.MxDMn)},
        {GetLangText("svf.params.amoda", "AMo, %"), DisplayShortText(Ind.AMo)},
        {GetLangText("svf.params.in", "ИН, у.е."), DisplayShortText(Ind.IN)},
    }};
}

QString StatisticsTableHint(int Id)
{
    switch (Id) {
    case 0:
        return GetLangText("svf.HistTableHint.Mean", "");
    case 1:
        return GetLangText("svf.HistTableHint.Pulse", "");
    case 2:
        return GetLangText("svf.HistTableHint.X", "");
    case 3:
        return GetLangText("svf.HistTableHint.AModa", "");
    case 4:
        return GetLangText("svf.HistTableHint.IN", "");
    default:
        return {};
    }
}

} // namespace pulvex

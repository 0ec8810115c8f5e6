#pragma once
// The statistics table beside the histogram: five labelled values, each label a
// link whose hint explains it.
#include "acquisition/analysis/RRData.h"

#include <QString>
#include <array>

namespace pulvex {

struct TStatisticsRow {
    QString Label;
    QString Value;
};

// RRNN, HR, MxDMn, AMo, IN; values in the short number format with the display separator.
std::array<TStatisticsRow, 5> MakeStatisticsTable(const TRRIndices& Ind);

// Hint of the link with identifier Id (the row number 0 … 4); empty for any other.
QString StatisticsTableHint(int Id);

} // namespace pulvex

#include "review/analysis/ScattergramDisplay.h"

namespace pulvex {

std::vector<QPointF> MakeScattergram(const RRList& List)
{
    std::vector<double> values;
    values.reserve(List.size());
    for (size_t i = 0; i + 1 < List.size(); ++i)
        if (!List[i].IsBad)
            values.push_back((double(List[i + 1].Rtime) - double(List[i].Rtime)) / 1000.0);

    const size_t n = values.size();
    for (size_t j = 0; j < n;) {
        if (values[j] < 0.3 || values[j] > 1.7) {
            values[j] = -1;
            if (j > 0)
                values[j - 1] = -1;
            if (j + 1 < n)
                values[j + 1] = -1;
            j += 2;
        } else {
            j += 1;
        }
    }

    std::vector<double> kept;
    kept.reserve(n);
    for (double v : values)
        if (v > 0)
            kept.push_back(v);

    std::vector<QPointF> points;
    if (kept.size() >= 2)
        points.reserve(kept.size() - 1);
    for (size_t k = 0; k + 1 < kept.size(); ++k)
        points.emplace_back(kept[k + 1], kept[k]);
    return points;
}

} // namespace pulvex

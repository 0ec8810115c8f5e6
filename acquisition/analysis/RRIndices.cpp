#include "acquisition/analysis/RRIndices.h"

#include "acquisition/analysis/RROptions.h"
#include "acquisition/analysis/RRFrequencyPower.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace pulvex {
namespace {

int CompareRR(float a, float b)
{
    const float d = a - b;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Ties to even; the program never changes the rounding mode.
int RoundToInt(double x)
{
    return static_cast<int>(std::nearbyint(std::clamp(x, double(INT_MIN), double(INT_MAX))));
}

// Sums are kept in single precision: each addition is stored as float.
void MeanAndSD(const std::vector<float>& x, float& mean, float& sd)
{
    float sum = 0;
    for (float v : x)
        sum += v;
    mean = sum / static_cast<float>(x.size());
    float squares = 0;
    for (float v : x) {
        const double d = double(v) - mean;
        squares = static_cast<float>(squares + d * d);
    }
    sd = static_cast<float>(std::sqrt(double(squares) / double(x.size())));
}

// Intervals outside [lo, hi] are dropped together with their two neighbours.
void RejectOutOfRange(std::vector<float>& rr)
{
    // Narrowed to float, so the limits are the whole milliseconds of the options.
    const float lo = static_cast<float>(double(RR_Bad_Min) * 1000.0);
    const float hi = static_cast<float>(double(RR_Bad_Max) * 1000.0);
    const size_t n = rr.size();
    size_t i = 0;
    // Every interval is tested, the last one too, whether or not its end beat is marked.
    while (i < n) {
        if (rr[i] < lo || rr[i] > hi) {
            if (i > 0)
                rr[i - 1] = -1;
            rr[i] = -1;
            if (i + 1 < n)
                rr[i + 1] = -1;
            i += 2;
        } else {
            ++i;
        }
    }
    std::erase_if(rr, [](float v) { return !(v > 0); });
}

} // namespace

void CalcRRIndices(std::span<const TRRData> List, TRRIndices& Res, std::string& Text)
{
    Text.clear();

    std::vector<float> rr;
    rr.reserve(List.size());
    for (size_t i = 0; i + 1 < List.size(); ++i) {
        if (!List[i].IsBad)
            rr.push_back(List[i + 1].Rtime - List[i].Rtime);
    }

    RejectOutOfRange(rr);
    Res.Count = static_cast<int>(rr.size());
    if (Res.Count < 3) {
        Text = cRRSmallSampleError;
        return;
    }
    MeanAndSD(rr, Res.RRNN, Res.SDNN);

    // A perfectly regular series (SDNN 0) would lose every interval to the rule.
    if (Res.SDNN > 0) {
        const double limit = 3.0 * Res.SDNN;
        const double mean = Res.RRNN;
        const size_t before = rr.size();
        std::erase_if(rr, [&](float v) { return std::fabs(v - mean) >= limit; });
        if (rr.size() != before) {
            Res.Count = static_cast<int>(rr.size());
            if (Res.Count < 3) {
                Text = cRRSmallSampleError;
                return;
            }
            MeanAndSD(rr, Res.RRNN, Res.SDNN);
        }
    }
    const int count = Res.Count;
    const double rrnn = Res.RRNN;
    const double sdnn = Res.SDNN;

    Res.HR = RoundToInt(60000.0 / rrnn);

    std::vector<float> sorted(rr);
    std::sort(sorted.begin(), sorted.end(), [](float a, float b) { return CompareRR(a, b) < 0; });
    // Round(count × 0.01), ties to even, without the binary error of 0.01.
    int k = count / 100;
    const int rest = count % 100;
    if (rest > 50 || (rest == 50 && k % 2 != 0))
        ++k;
    Res.RRMin = sorted[k];
    Res.RRMax = sorted[count - 1 - k];

    Res.MxDMn = Res.RRMax - Res.RRMin;
    if (Res.MxDMn == 0)
        Res.MxDMn = 1;
    Res.CV = static_cast<float>(sdnn / rrnn * 100.0);
    Res.MxRMn = static_cast<float>(double(Res.RRMax) / Res.RRMin);

    Res.HistogramCounts.fill(0);
    for (float x : rr) {
        const double whole = std::trunc(x);
        if (whole > 1e6) // far beyond the last bin
            continue;
        int b = (static_cast<int>(whole) - 300) / 50;
        if (x == 1700.0f)
            --b;
        if (b >= 0 && b <= 27)
            ++Res.HistogramCounts[b];
    }

    int modeBin = 0;
    for (int b = 1; b < 28; ++b) {
        if (Res.HistogramCounts[b] > Res.HistogramCounts[modeBin])
            modeBin = b;
    }
    Res.Mo = static_cast<float>(325 + 50 * modeBin);
    Res.AMo = static_cast<float>(double(Res.HistogramCounts[modeBin]) / count * 100.0);

    const double amo = Res.AMo;
    const double mo = Res.Mo;
    const double mxdmn = Res.MxDMn;
    Res.IN = static_cast<float>(amo * 1000000.0 / (2.0 * mxdmn * mo));
    const double moMinus = std::max(mo - 2.0 * sdnn, 250.0);
    Res.INMoMinus2SD = static_cast<float>(amo * 1000000.0 / (2.0 * mxdmn * moMinus));
    Res.INMoPlus2SD = static_cast<float>(amo * 1000000.0 / (2.0 * mxdmn * (mo + 2.0 * sdnn)));

    float squares = 0;
    for (int j = 0; j + 1 < count; ++j) {
        const double d = double(rr[j]) - rr[j + 1];
        squares = static_cast<float>(squares + d * d / (count - 1));
    }
    Res.RMSSD = std::sqrt(squares);

    Res.PAPR = static_cast<float>(amo * 1000.0 / mo);
    Res.IVR = static_cast<float>(amo * 1000.0 / mxdmn);
    Res.VPR = static_cast<float>(1000000.0 / (mo * mxdmn));

    const float scale = CalcRRSpectrum(rr, Res);
    CalcRRBands(Res, scale);
}

} // namespace pulvex

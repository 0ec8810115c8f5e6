#include "review/analysis/FrequencyDisplay.h"

#include "review/analysis/AnalysisColors.h"
#include "review/analysis/DisplayNumbers.h"

#include <algorithm>

namespace pulvex {

TSpectrumBand SpectrumBandOf(double f)
{
    if (f < 0.003)
        return TSpectrumBand::Gray;
    if (f < 0.04)
        return TSpectrumBand::VLF;
    if (f < 0.15)
        return TSpectrumBand::LF;
    if (f < 0.4)
        return TSpectrumBand::HF;
    return TSpectrumBand::Gray;
}

uint32_t SpectrumBandColor(TSpectrumBand band)
{
    switch (band) {
    case TSpectrumBand::VLF:
        return clVLFBlue;
    case TSpectrumBand::LF:
        return clRed;
    case TSpectrumBand::HF:
        return clLime;
    case TSpectrumBand::Gray:
        break;
    }
    return clGray;
}

double SpectrumAxisMax(double m1, double m2)
{
    if (m2 >= m1)
        return std::max(10.0, m2);
    return std::max(10.0, std::min(m1, 2 * m2));
}

TSpectrumData MakeSpectrum(const TRRIndices& Ind)
{
    TSpectrumData d;
    const int count = std::clamp(Ind.SpectrumCount, 0, int(Ind.SpectrumBins.size()));
    d.Points.reserve(size_t(count));
    d.Colors.reserve(size_t(count));
    double m1 = 0, m2 = 0;
    for (int b = 0; b < count; ++b) {
        const double f = double(b) * double(Ind.SpectrumStep);
        const double p = Ind.SpectrumBins[size_t(b)];
        const TSpectrumBand band = SpectrumBandOf(f);
        const uint32_t color = SpectrumBandColor(band);
        if (band == TSpectrumBand::LF || band == TSpectrumBand::HF)
            m2 = std::max(m2, p);
        else
            m1 = std::max(m1, p);
        if (d.Runs.empty() || d.Runs.back().Color != color) {
            TSpectrumRun run;
            run.Color = color;
            if (!d.Points.empty())
                run.Points.push_back(d.Points.back());
            d.Runs.push_back(std::move(run));
        }
        d.Points.emplace_back(f, p);
        d.Colors.push_back(color);
        d.Runs.back().Points.emplace_back(f, p);
    }
    d.AxisMax = SpectrumAxisMax(m1, m2);
    return d;
}

namespace {

TPieSlice Slice(const QString& name, double value, const QString& suffix, uint32_t color)
{
    return {name + QStringLiteral(", ") + DisplayFixed(value, 2) + suffix, std::max(value, 0.00001),
            color};
}

} // namespace

TSpectrumPies MakeSpectrumPies(const TRRIndices& Ind)
{
    TSpectrumPies p;
    if (!(double(Ind.HFnu) >= 0.00001))
        return p;
    p.LFHF = {Slice(QStringLiteral("HFnu"), Ind.HFnu, QStringLiteral("%"), clLime),
              Slice(QStringLiteral("LFnu"), Ind.LFnu, QStringLiteral("%"), clRed)};
    p.Power = {Slice(QStringLiteral("HF"), Ind.HF, QString(), clLime),
               Slice(QStringLiteral("LF"), Ind.LF, QString(), clRed),
               Slice(QStringLiteral("VLF"), Ind.VLF, QString(), clVLFBlue)};
    return p;
}

} // namespace pulvex

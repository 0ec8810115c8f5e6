// IIR design against SciPy's designs (fixtures/make_iir_reference.py) and the property rules.
#include "DeviceChain.h"
#include "PhysioNetRecords.h"
#include "acquisition/dsp/dspIIRFilter.h"
#include "common/Requirements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

using namespace pulvex;

namespace {

struct Reference {
    std::string kind, response;
    int order = 1;
    double f1 = 0, f2 = 0, fs = 0, ripple = 0;
    std::vector<double> b, a, gainAt, gain;
};

std::vector<Reference> LoadReferences()
{
    std::ifstream in(PULVEX_SOURCE_DIR "/tests/acquisition/dsp/fixtures/iir_reference.txt");
    std::vector<Reference> refs;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        double v;
        if (tag == "design") {
            refs.emplace_back();
            Reference& r = refs.back();
            s >> r.kind >> r.response >> r.order >> r.f1 >> r.f2 >> r.fs >> r.ripple;
        } else if (tag == "b") {
            while (s >> v)
                refs.back().b.push_back(v);
        } else if (tag == "a") {
            while (s >> v)
                refs.back().a.push_back(v);
        } else if (tag == "g") {
            double g;
            while (s >> v >> g) {
                refs.back().gainAt.push_back(v);
                refs.back().gain.push_back(g);
            }
        }
    }
    return refs;
}

TdspIIRFilterResponse ResponseOf(const std::string& r)
{
    if (r == "lowpass")
        return TdspIIRFilterResponse::ftLowpass;
    if (r == "highpass")
        return TdspIIRFilterResponse::ftHighpass;
    if (r == "bandpass")
        return TdspIIRFilterResponse::ftBandpass;
    return TdspIIRFilterResponse::ftBandstop;
}

void Build(TdspIIRFilter& f, const Reference& r)
{
    f.SetSampleRate(r.fs);
    f.SetKind(r.kind == "butter"   ? TdspIIRFilterKind::fkButterworth
              : r.kind == "cheby1" ? TdspIIRFilterKind::fkChebyshev
                                   : TdspIIRFilterKind::fkBessel);
    if (r.ripple > 0)
        f.SetRipple(r.ripple);
    f.SetOrder(r.order);
    f.SetResponse(ResponseOf(r.response));
    f.SetFrequency1(r.f1);
    f.SetFrequency2(r.f2);
}

std::string Name(const Reference& r)
{
    std::ostringstream s;
    s << r.kind << ' ' << r.response << " order " << r.order << ' ' << r.f1 << '-' << r.f2
      << " Hz at " << r.fs << " Hz";
    return s.str();
}

// Steady-state amplitude of a unit sine through the filter, by correlation over the last 2 s.
double MeasuredGain(TdspIIRFilter& f, double freq, double fs)
{
    f.Reset();
    const int n = static_cast<int>(fs * 20), tail = static_cast<int>(fs * 2);
    double sumSin = 0, sumCos = 0;
    for (int i = 0; i < n; ++i) {
        const double phase = 2 * std::numbers::pi * freq * i / fs;
        const double y = static_cast<double>(f.Filter(std::sin(phase)));
        if (i >= n - tail) {
            sumSin += y * std::sin(phase);
            sumCos += y * std::cos(phase);
        }
    }
    return 2.0 / tail * std::hypot(sumSin, sumCos);
}

std::vector<long double> Coefficients(const TdspIIRFilter& f)
{
    std::vector<long double> c;
    for (int i = 0; i <= f.NumberOfCoefficients(); ++i)
        c.push_back(f.InputCoefficient(i));
    return c;
}

// The designs' coefficients run the way the filters always ran them: 80-bit state shifted each
// sample, the sum in coefficient order, and the 1e-20 added and taken away on every step.
class LongDoubleFilter {
public:
    explicit LongDoubleFilter(const TdspIIRFilter& f) : n(f.NumberOfCoefficients()), gain(f.Gain())
    {
        for (int i = 0; i <= n; ++i) {
            ci[i] = f.InputCoefficient(i);
            co[i] = f.OutputCoefficient(i);
        }
    }
    long double Filter(long double x)
    {
        for (int i = 0; i < n; ++i) {
            in[i] = in[i + 1];
            out[i] = out[i + 1];
        }
        const long double s = ((x + 1e-20L) - 1e-20L) * gain;
        in[n] = s;
        long double y = s;
        for (int i = 0; i < n; ++i) {
            y = in[i] * ci[i] + y + out[i] * co[i];
            y = (y + 1e-20L) - 1e-20L;
        }
        out[n] = y;
        return y;
    }

private:
    int n;
    long double gain;
    long double ci[33] = {}, co[33] = {}, in[33] = {}, out[33] = {};
};

} // namespace

TEST(IIRFilter, DeviceChainsMatchTheLongDoubleRunOnRecord100)
{
    std::vector<std::vector<int>> sig;
    PULVEX_REQUIRE(pulvex::test::ReadFormat212(pulvex::test::PhysioNetDir() + "/100.dat", 2, sig),
                   "record 100 not found in " + pulvex::test::PhysioNetDir());
    // Gain 200 adu/mV, baseline 1024: one unit is 5 uV.
    std::vector<float> mlii;
    for (int v : sig[0])
        mlii.push_back(static_cast<float>((v - 1024) * 5));
    // The ECG device's order, the oximeter's order, and the filters one by one.
    struct Case {
        const char* name;
        double rate;
        std::vector<int> order; // 1 to 4: F1 to F4
    };
    const Case cases[] = {{"ECG chain at 360 Hz", 360, {3, 4, 1, 2}},
                          {"ECG chain at 1024 Hz", 1024, {3, 4, 1, 2}},
                          {"oximeter chain at 1000 Hz", 1000, {3, 1, 4}},
                          {"F1 alone at 1024 Hz", 1024, {1}},
                          {"F2 alone at 1024 Hz", 1024, {2}},
                          {"F3 alone at 1024 Hz", 1024, {3}},
                          {"F4 alone at 1024 Hz", 1024, {4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> x =
            c.rate == 360 ? mlii : pulvex::test::Resample(mlii, 360, c.rate);
        pulvex::test::DeviceFilters filters(static_cast<float>(c.rate));
        TdspIIRFilter* byNumber[] = {&filters.F1, &filters.F2, &filters.F3, &filters.F4};
        std::vector<LongDoubleFilter> reference;
        for (int k : c.order)
            reference.emplace_back(*byNumber[k - 1]);
        double worst = 0, largest = 0;
        for (float v : x) {
            double y = v;
            long double r = v;
            for (size_t j = 0; j < c.order.size(); ++j) {
                y = byNumber[c.order[j] - 1]->Filter(y);
                r = reference[j].Filter(r);
            }
            worst = std::max(worst, std::fabs(y - static_cast<double>(r)));
            largest = std::max(largest, std::fabs(y));
        }
        EXPECT_LE(worst, 1e-3) << "uV";
        EXPECT_GT(largest, 100) << "the record passed through";
    }
}

TEST(IIRFilter, MatchesScipyDesigns)
{
    const std::vector<Reference> refs = LoadReferences();
    ASSERT_GE(refs.size(), 30u) << "fixture missing";
    for (const Reference& r : refs) {
        SCOPED_TRACE(Name(r));
        TdspIIRFilter f;
        Build(f, r);
        const int n = f.NumberOfCoefficients();
        ASSERT_EQ(static_cast<size_t>(n + 1), r.a.size());
        EXPECT_TRUE(f.LastError().empty()) << f.LastError();
        // In powers of 1/z: b[k] = gain * input coefficient N - k, a[k] = -output coefficient N -
        // k.
        double scale = 0;
        for (double v : r.a)
            scale = std::max(scale, std::fabs(v));
        for (int k = 0; k <= n; ++k) {
            EXPECT_NEAR(static_cast<double>(-f.OutputCoefficient(n - k)), r.a[k], 1e-9 * scale)
                << "a" << k;
            EXPECT_NEAR(static_cast<double>(f.Gain() * f.InputCoefficient(n - k)), r.b[k],
                        1e-9 * scale)
                << "b" << k;
        }
        for (size_t i = 0; i < r.gainAt.size(); ++i)
            EXPECT_NEAR(f.GetFrequencyResponse(static_cast<float>(r.gainAt[i])), r.gain[i], 2e-5)
                << "gain at " << r.gainAt[i] << " Hz";
        for (int i = 0; i < f.ZPlane().NumPoles; ++i)
            EXPECT_LT(CAbs(f.ZPlane().Poles[i]), 1.0L)
                << "pole " << i << " outside the unit circle";
    }
}

TEST(IIRFilter, DeviceFiltersPassAndStopSamplesAsDesigned)
{
    // The devices' filters run sample by sample: the measured sine gain is the designed one.
    for (const Reference& r : LoadReferences()) {
        if (r.kind != "butter" || (r.fs != 512 && r.fs != 1000 && r.fs != 1024))
            continue;
        SCOPED_TRACE(Name(r));
        TdspIIRFilter f;
        Build(f, r);
        for (size_t i = 0; i < r.gainAt.size(); ++i) {
            const double freq = r.gainAt[i];
            if (freq < 1 ||
                freq >= r.fs / 2) // too slow to settle in 20 s, or the sampled sine is 0
                continue;
            EXPECT_NEAR(MeasuredGain(f, freq, r.fs), r.gain[i], 0.01) << "at " << freq << " Hz";
        }
    }
}

TEST(IIRFilter, PropertyClampsAndDefaults)
{
    TdspIIRFilter f;
    EXPECT_EQ(f.SampleRate(), 44100);
    EXPECT_EQ(f.Frequency1(), 300);
    EXPECT_EQ(f.Frequency2(), 300) << "a low-pass reads Frequency2 as Frequency1";
    f.SetResponse(TdspIIRFilterResponse::ftBandpass);
    EXPECT_EQ(f.Frequency2(), 3000);

    f.SetSampleRate(512);
    EXPECT_NEAR(static_cast<double>(f.Frequency1()), 255.9999, 1e-9);
    EXPECT_NEAR(static_cast<double>(f.Frequency2()), 255.9999, 1e-9);

    TdspIIRFilter g;
    g.SetSampleRate(512);
    g.SetFrequency1(100);
    g.SetFrequency1(300);
    EXPECT_NEAR(static_cast<double>(g.Frequency1()), 255.9999, 1e-9);
    g.SetFrequency1(-5);
    EXPECT_EQ(g.Frequency1(), 1e-10L);
    g.SetSampleRate(0);
    g.SetSampleRate(-1);
    EXPECT_EQ(g.SampleRate(), 512);

    g.SetRipple(-0.05L);
    EXPECT_EQ(g.Ripple(), 0.1L);
    g.SetRipple(-2);
    EXPECT_EQ(g.Ripple(), 2);
}

TEST(IIRFilter, InvalidValuesChangeNothing)
{
    TdspIIRFilter f;
    f.SetSampleRate(1000);
    f.SetOrder(3);
    f.SetFrequency1(30);
    const auto before = Coefficients(f);
    f.SetOrder(0);
    f.SetOrder(9);
    f.SetKind(static_cast<TdspIIRFilterKind>(3));
    f.SetResponse(static_cast<TdspIIRFilterResponse>(4));
    EXPECT_EQ(f.Order(), 3);
    EXPECT_EQ(f.Kind(), TdspIIRFilterKind::fkButterworth);
    EXPECT_EQ(f.Response(), TdspIIRFilterResponse::ftLowpass);
    EXPECT_EQ(Coefficients(f), before);
}

TEST(IIRFilter, ResetRules)
{
    // Twin filters fed the same samples; a write that must not touch the delay lines leaves
    // the outputs equal.
    auto feed = [](TdspIIRFilter& f) {
        long double y = 0;
        for (int i = 0; i < 50; ++i)
            y = f.Filter(i % 7);
        return y;
    };
    auto make = [] {
        TdspIIRFilter f;
        f.SetSampleRate(500);
        f.SetOrder(2);
        f.SetFrequency1(20);
        return f;
    };

    { // Ripple on a Butterworth filter: stored, no redesign, so no reset either.
        TdspIIRFilter a = make(), b = make();
        feed(a), feed(b);
        a.SetRipple(0.5);
        EXPECT_EQ(a.Ripple(), 0.5L);
        EXPECT_EQ(a.Filter(3), b.Filter(3));
    }
    { // A redesign resets, unless ManualReset.
        TdspIIRFilter a = make(), b = make();
        a.SetManualReset(true);
        feed(a), feed(b);
        a.SetFrequency1(21);
        b.SetFrequency1(21);
        EXPECT_NE(a.Filter(0), 0.0L) << "manual reset keeps the delay lines";
        EXPECT_EQ(b.Filter(0), 0.0L) << "automatic reset clears them";
    }
    { // A change of order or response resets even with ManualReset.
        TdspIIRFilter a = make();
        a.SetManualReset(true);
        feed(a);
        a.SetOrder(3);
        EXPECT_EQ(a.Filter(0), 0.0L);
        feed(a);
        a.SetResponse(TdspIIRFilterResponse::ftHighpass);
        EXPECT_EQ(a.Filter(0), 0.0L);
    }
}

TEST(IIRFilter, LowPassSmootherPassesAConstant)
{
    TdspIIRFilter f;
    f.SetSampleRate(512);
    f.SetFrequency1(1);
    long double y = 0;
    for (int i = 0; i < 512 * 10; ++i)
        y = f.Filter(72.5L);
    EXPECT_NEAR(static_cast<double>(y), 72.5, 1e-9);
}

TEST(IIRFilter, BandStopZerosLieOnTheUnitCircleAtTheWarpedCentre)
{
    TdspIIRFilter f;
    f.SetSampleRate(1000);
    f.SetOrder(2);
    f.SetResponse(TdspIIRFilterResponse::ftBandstop);
    f.SetFrequency1(40);
    f.SetFrequency2(60);
    ASSERT_EQ(f.NumberOfCoefficients(), 4);
    const long double w0 = std::sqrt(2 * std::tan(std::numbers::pi_v<long double> * 0.04L) * 2 *
                                     std::tan(std::numbers::pi_v<long double> * 0.06L));
    const long double angle = 2 * std::atan(w0 / 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(static_cast<double>(CAbs(f.ZPlane().Zeros[i])), 1.0, 1e-15);
        EXPECT_NEAR(static_cast<double>(std::fabs(CArg(f.ZPlane().Zeros[i]))),
                    static_cast<double>(angle), 1e-15);
    }
}

TEST(IIRFilter, BandPassWithEqualCornersIsWidened)
{
    TdspIIRFilter equal, wide;
    for (TdspIIRFilter* f : {&equal, &wide}) {
        f->SetSampleRate(1000);
        f->SetOrder(2);
        f->SetResponse(TdspIIRFilterResponse::ftBandpass);
        f->SetFrequency1(50);
    }
    equal.SetFrequency2(50);
    // Equal corners get a2 = a1 + Order * 0.0001; a hair more than that is not widened again.
    wide.SetFrequency2(50 + 2 * 0.0001L * 1000 + 1e-7L);
    const auto a = Coefficients(equal), b = Coefficients(wide);
    ASSERT_EQ(a.size(), 5u);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(static_cast<double>(a[i]), static_cast<double>(b[i]), 1e-6);
    EXPECT_NEAR(static_cast<double>(equal.Gain() / wide.Gain()), 1.0, 1e-3);
}

TEST(IIRFilter, FormLoadingDesignsOnceAtTheEnd)
{
    TdspIIRFilter loaded, direct;
    const auto defaults = Coefficients(loaded);
    loaded.BeginLoading();
    loaded.SetFrequency1(1);
    loaded.SetFrequency2(1);
    loaded.SetSampleRate(512);
    EXPECT_EQ(Coefficients(loaded), defaults) << "no design while loading";
    loaded.Loaded();
    direct.SetSampleRate(512);
    direct.SetFrequency1(1);
    EXPECT_EQ(Coefficients(loaded), Coefficients(direct));
    EXPECT_EQ(loaded.Gain(), direct.Gain());
}

TEST(IIRFilter, DecayingOutputStopsAtTheGuardInsteadOfDenormals)
{
    // The decaying impulse response must end at zero instead of shrinking through the
    // denormals (or, in wider arithmetic, towards 1e-900).
    TdspIIRFilter f;
    f.SetSampleRate(1024);
    f.SetOrder(4);
    f.SetFrequency1(36);
    long double y = f.Filter(1000);
    for (int i = 0; i < 20000; ++i)
        y = f.Filter(0);
    EXPECT_LT(std::fabs(y), 1e-38L);
    EXPECT_TRUE(y == 0 || std::fabs(y) > 1e-41L) << static_cast<double>(y);
}

TEST(IIRFilter, ResponseAndTextOfTheDesign)
{
    TdspIIRFilter f;
    f.SetSampleRate(1000);
    f.SetFrequency1(10);
    EXPECT_NEAR(f.GetFrequencyResponse(0), 1.0, 1e-6);
    EXPECT_NEAR(f.GetPhaseResponse(0), 0.5, 1e-6);
    const std::string text = f.CoefficientsText();
    EXPECT_EQ(text.rfind("Gain: ", 0), 0u);
    EXPECT_NE(text.find("\r\nInput coefficients:\r\n\r\n    "), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nOutput coefficients:\r\n\r\n    "), std::string::npos);
}

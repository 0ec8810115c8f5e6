#include "acquisition/analysis/DspFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using namespace pulvex;

namespace {

struct WindowCase {
    TdspWindow kind;
    int i;
    int n;
    double expected;
};

TEST(DspWindows, ValuesAtKnownPoints)
{
    const WindowCase cases[] = {
        {fwHanning, 0, 8, 0.0},
        {fwHanning, 4, 8, 1.0},
        {fwHanning, 2, 8, 0.5},
        {fwHamming, 0, 8, 0.08},
        {fwHamming, 4, 8, 1.0},
        {fwBlackman, 0, 8, 0.0},
        {fwBlackman, 4, 8, 1.0},
        {fwBlackman, 2, 8, 0.42 - 0.08},
        {fwGaussian, 0, 8, std::exp(-0.5)},
        {fwGaussian, 4, 8, 1.0},
        {fwWelch, 0, 8, 1.0 - (8.0 / 9) * (8.0 / 9)},
        {fwWelch, 4, 8, 1.0},
        {fwParzen, 0, 8, 1.0 - 8.0 / 9},
        {fwParzen, 2, 8, 1.0 - 4.0 / 9},
        {fwParzen, 6, 8, 1.0 - 4.0 / 9},
        {fwNone, 3, 8, 1.0},
        {static_cast<TdspWindow>(7), 0, 8, 1.0},
        {static_cast<TdspWindow>(128 + fwHanning), 0, 8, 0.0}, // kind taken modulo 128
        {static_cast<TdspWindow>(128 + fwHanning), 4, 8, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " i " << c.i);
        EXPECT_NEAR(WindowValue(c.kind, c.i, c.n), c.expected, 1e-7);
    }
}

TEST(DspWindows, FillWindowUsesTheSpanLength)
{
    std::vector<float> w(10);
    FillWindow(fwHamming, w);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(w[i], WindowValue(fwHamming, i, 10));
}

TEST(DspFFT, SizeFollowsPowerAndBufferSize)
{
    TdspFFT fft;
    EXPECT_EQ(fft.Power(), 9);
    EXPECT_EQ(fft.BufferSize(), 512);
    EXPECT_EQ(fft.Window(), fwNone);

    fft.SetBufferSize(1024);
    EXPECT_EQ(fft.Power(), 10);
    EXPECT_EQ(fft.BufferSize(), 1024);
    EXPECT_EQ(fft.BufferSize2(), 512);
    EXPECT_EQ(fft.RealIn().size(), 1024u);

    // The same size again keeps the buffers as they are.
    fft.RealIn()[5] = 3.0f;
    fft.SetBufferSize(1024);
    EXPECT_EQ(fft.RealIn()[5], 3.0f);

    fft.SetBufferSize(1000);
    EXPECT_EQ(fft.Power(), 9);
    EXPECT_EQ(fft.RealIn()[5], 0.0f) << "a new size clears the buffers";
    fft.SetPower(1);
    EXPECT_EQ(fft.Power(), 2);
    EXPECT_EQ(fft.BufferSize(), 4);
    fft.SetPower(20);
    EXPECT_EQ(fft.Power(), 15);
    EXPECT_EQ(fft.BufferSize(), 32768);
    EXPECT_EQ(fft.WindowCoeffs().size(), 32768u);
}

TEST(DspFFT, ImpulseAndConstant)
{
    TdspFFT fft;
    fft.SetBufferSize(64);
    fft.RealIn()[0] = 1;
    fft.FFT();
    for (int k = 0; k < 64; ++k) {
        EXPECT_NEAR(fft.RealOut()[k], 1.0, 1e-6) << k;
        EXPECT_NEAR(fft.ImagOut()[k], 0.0, 1e-6) << k;
    }

    fft.Clear();
    for (float& v : fft.RealIn())
        v = 1;
    fft.FFT();
    EXPECT_NEAR(fft.RealOut()[0], 64.0, 1e-5);
    for (int k = 1; k < 64; ++k) {
        EXPECT_NEAR(fft.RealOut()[k], 0.0, 1e-5) << k;
        EXPECT_NEAR(fft.ImagOut()[k], 0.0, 1e-5) << k;
    }
}

// X[k] = Σ x[n] e^{+j2πkn/N}, the component's sign convention.
TEST(DspFFT, MatchesNaiveDFT)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n : {4, 8, 64, 1024}) {
        SCOPED_TRACE(n);
        TdspFFT fft;
        fft.SetBufferSize(n);
        std::vector<std::complex<double>> x(n);
        for (int i = 0; i < n; ++i) {
            fft.RealIn()[i] = dist(gen);
            fft.ImagIn()[i] = dist(gen);
            x[i] = {fft.RealIn()[i], fft.ImagIn()[i]};
        }
        fft.FFT();
        double worst = 0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            for (int i = 0; i < n; ++i)
                sum += x[i] * std::polar(1.0, 2 * std::numbers::pi * double(k) * i / n);
            worst = std::max(worst, std::abs(sum - std::complex<double>(fft.RealOut()[k],
                                                                         fft.ImagOut()[k])));
        }
        EXPECT_LT(worst, 1e-5 * n) << "single precision error grows with the size";
    }
}

TEST(DspFFT, InverseUndoesForward)
{
    TdspFFT fft;
    fft.SetBufferSize(256);
    std::vector<float> original(256);
    for (int i = 0; i < 256; ++i)
        original[i] = fft.RealIn()[i] = std::sin(0.1f * i) + 0.01f * i;
    fft.FFT();
    std::vector<float> re(fft.RealOut().begin(), fft.RealOut().end());
    std::vector<float> im(fft.ImagOut().begin(), fft.ImagOut().end());
    std::copy(re.begin(), re.end(), fft.RealIn().begin());
    std::copy(im.begin(), im.end(), fft.ImagIn().begin());
    fft.IFFT();
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(fft.RealOut()[i], original[i], 1e-5) << i;
        EXPECT_NEAR(fft.ImagOut()[i], 0.0, 1e-5) << i;
    }
}

TEST(DspFFT, WindowIsAppliedToTheInput)
{
    TdspFFT fft;
    fft.SetBufferSize(128);
    fft.SetWindow(fwHanning);
    for (float& v : fft.RealIn())
        v = 1;
    fft.FFT();
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(fft.RealIn()[i], WindowValue(fwHanning, i, 128)) << i;
    EXPECT_NEAR(fft.RealOut()[0], 64.0, 1e-4); // the Hann window sums to N/2
}

TEST(DspFFT, MagnitudesOfOffsetAndSine)
{
    TdspFFT fft;
    fft.SetBufferSize(256);
    for (int i = 0; i < 256; ++i)
        fft.RealIn()[i] = 2.0f + 3.0f * std::cos(2 * std::numbers::pi_v<float> * 10 * i / 256);
    fft.FFT();
    fft.CalculateMagnitudes();
    EXPECT_NEAR(fft.RealOut()[0], 2.0, 1e-5);
    EXPECT_NEAR(fft.RealOut()[10], 3.0, 1e-5);
    EXPECT_NEAR(fft.RealOut()[11], 0.0, 1e-5);
}

} // namespace

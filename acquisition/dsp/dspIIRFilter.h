#pragma once
// Recursive (IIR) digital filter designed from a few properties and run one sample per call.
// Every property change redesigns at once, so the filter is always ready to use.
#include "acquisition/dsp/dspComplex.h"

#include <string>

namespace pulvex {

enum class TdspIIRFilterKind : int { fkButterworth = 0, fkChebyshev = 1, fkBessel = 2 };
enum class TdspIIRFilterResponse : int {
    ftLowpass = 0,
    ftHighpass = 1,
    ftBandpass = 2,
    ftBandstop = 3
};
using TdspIIRFilterOrder = int; // 1 to 8

struct TdspPoles {
    TdspComplex Poles[33];
    TdspComplex Zeros[33];
    int NumPoles = 0;
    int NumZeros = 0;
};

class TdspCustomIIRFilter {
public:
    TdspCustomIIRFilter();
    virtual ~TdspCustomIIRFilter() = default;

    // Output for the next input sample. Allocation-free; touches only the fixed delay lines.
    double Filter(double x);

    // Clears both delay lines.
    void Reset();

    // Magnitude (times the normalising gain) and phase / 2pi + 0.5 of the designed filter at
    // a frequency in Hz; the phase is -1 where the magnitude is at most 1e-20.
    float GetFrequencyResponse(float Frequency) const;
    float GetPhaseResponse(float Frequency) const;
    // "Gain: ..." followed by the input and output coefficients, CR LF separated.
    std::string CoefficientsText() const;

    // Form loading: between BeginLoading and Loaded the writers store values without clamping
    // frequencies or designing; Loaded designs once.
    void BeginLoading() { FLoading = true; }
    void Loaded();

    // Design results.
    long double Gain() const { return FGain; }
    const std::string& LastError() const { return FLastError; }
    int NumberOfCoefficients() const { return FNumberOfCoefficients; }
    const TdspPoles& SPlane() const { return FSPlane; }
    const TdspPoles& ZPlane() const { return FZPlane; }
    long double InputCoefficient(int i) const { return InputCoefficients[i]; }
    long double OutputCoefficient(int i) const { return OutputCoefficients[i]; }

protected:
    TdspIIRFilterKind Kind() const { return FKind; }
    void SetKind(TdspIIRFilterKind Value);
    TdspIIRFilterResponse Response() const { return FResponse; }
    void SetResponse(TdspIIRFilterResponse Value);
    TdspIIRFilterOrder Order() const { return FOrder; }
    void SetOrder(TdspIIRFilterOrder Value);
    long double Frequency1() const { return FFrequency1; }
    void SetFrequency1(long double Value) { SetFrequency(1, Value); }
    long double Frequency2() const;
    void SetFrequency2(long double Value) { SetFrequency(2, Value); }
    long double SampleRate() const { return FSampleRate; }
    void SetSampleRate(long double Value);
    long double Ripple() const { return FRipple; }
    void SetRipple(long double Value);
    bool ManualReset() const { return FManualReset; }
    void SetManualReset(bool Value) { FManualReset = Value; }

    void DesignFilter();

private:
    void SetFrequency(int Index, long double Value);
    bool IsBandResponse() const
    {
        return FResponse == TdspIIRFilterResponse::ftBandpass ||
               FResponse == TdspIIRFilterResponse::ftBandstop;
    }

    TdspIIRFilterKind FKind = TdspIIRFilterKind::fkButterworth;
    TdspIIRFilterResponse FResponse = TdspIIRFilterResponse::ftLowpass;
    TdspIIRFilterOrder FOrder = 1;
    long double FFrequency1 = 300;
    long double FFrequency2 = 3000;
    long double FSampleRate = 44100;
    long double FRipple = 0.1L;
    long double FGain = 1;
    std::string FLastError;
    bool FManualReset = false;
    bool FLoading = false;
    TdspPoles FSPlane;
    TdspPoles FZPlane;
    long double InputCoefficients[33] = {};
    long double OutputCoefficients[33] = {};
    int FNumberOfCoefficients = 0;

    // What runs per sample, in double. The delay lines are circular and stored twice over, so
    // the last FTaps values always lie newest first from FPos on; FRunInput[k] and
    // FRunOutput[k] weigh the values k + 1 samples old.
    void PrepareRun();
    int FTaps = 0;
    int FPos = 0;
    double FRunGain = 1;
    double FRunInput[32] = {};
    double FRunOutput[32] = {};
    double FInputs[64] = {};
    double FOutputs[64] = {};
};

class TdspIIRFilter : public TdspCustomIIRFilter {
public:
    using TdspCustomIIRFilter::Frequency1;
    using TdspCustomIIRFilter::Frequency2;
    using TdspCustomIIRFilter::Kind;
    using TdspCustomIIRFilter::ManualReset;
    using TdspCustomIIRFilter::Order;
    using TdspCustomIIRFilter::Response;
    using TdspCustomIIRFilter::Ripple;
    using TdspCustomIIRFilter::SampleRate;
    using TdspCustomIIRFilter::SetFrequency1;
    using TdspCustomIIRFilter::SetFrequency2;
    using TdspCustomIIRFilter::SetKind;
    using TdspCustomIIRFilter::SetManualReset;
    using TdspCustomIIRFilter::SetOrder;
    using TdspCustomIIRFilter::SetResponse;
    using TdspCustomIIRFilter::SetRipple;
    using TdspCustomIIRFilter::SetSampleRate;
};

} // namespace pulvex

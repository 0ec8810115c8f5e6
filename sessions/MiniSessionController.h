#pragma once
// What the two seances of the RR-only device share without widgets: the device
// and its intervals, the participant's RR scale, the 300-bar rhythmogram and the
// seance's RR file. Its window drives it with a 100 ms read tick and the user's
// clicks, and draws the bars it is told. Their life (reading, file, failures, close)
// is the seance's own.
#include "acquisition/devices/DeviceMini.h"
#include "sessions/SeanceLife.h"
#include "sessions/TrainingCommon.h"
#include "sessions/TrainingPorts.h"

#include <QString>

#include <functional>
#include <memory>

namespace pulvex {

// What the RR-only windows draw. Chart 0 is the rhythmogram (one bar per beat),
// chart 1 the recent beats of the training window.
class IRROnlyView {
public:
    virtual ~IRROnlyView() = default;
    // Every bar of the chart back to height 0.
    virtual void BarsCleared(int /*chart*/) {}
    virtual void BarSet(int /*chart*/, int /*slot*/, float /*ms*/) {}
    // Captions, the scale, the threshold or the button changed.
    virtual void StateChanged() {}
    // The pictures tab becomes the active page (session 1, after its first 20 beats).
    virtual void MediaActivated() {}
    // The rose picture or the flower count moved on.
    virtual void RoseChanged() {}
    // The seance asks its window to close.
    virtual void CloseRequested() {}
};

struct TMiniSessionEnvironment {
    // The RR-only device object; none: the program's TDeviceMini.
    std::function<std::unique_ptr<TDeviceMini>()> CreateDevice;
    ISessionFiles* Files = nullptr;
    IParticipantSettings* Settings = nullptr; // none: defaults, nothing saved
    std::function<QDateTime()> Now;           // SeanceStartTime when a recording starts
    std::function<void()> Beep;
    ISessionMessage* SesMessage = nullptr; // the box between training sessions
};

class TMiniSessionController : public TSeanceLife {
public:
    static constexpr int RhythmBars = 300;

    explicit TMiniSessionController(TMiniSessionEnvironment env);
    ~TMiniSessionController() override;

    void SetView(IRROnlyView* view) { m_view = view; }

    // ---- the user's edits; each applies at once ----
    void SetRRMin(float ms);
    void SetRRMax(float ms);
    void SetPlayBeep(bool on) { m_playBeep = on; }
    // The two RR bounds into the participant's record.
    void SaveSettings();

    // ---- state the window shows ----
    float RRMin() const { return m_rrMin; }
    float RRMax() const { return m_rrMax; }
    // The bars' value axis: from the smaller to the larger bound.
    float AxisMin() const { return m_axisMin; }
    float AxisMax() const { return m_axisMax; }
    int RR_Num() const { return m_rrNum; }

protected:
    void Changed() override;
    void AskToClose() override;
    TDeviceBase* SeanceDevice() const override { return m_device.get(); }
    void ReleaseDevice() override { m_device.reset(); }
    // An interval reached the RR file now open.
    bool HasUsableRecording() const override { return m_stored > 0; }
    // Creates the device, loads the settings; false (after the warning box, the
    // device freed) when it does not open. `beforeOpen` runs between the two.
    bool OpenDevice(const std::function<void()>& beforeOpen);
    void LoadSettings();
    void ApplyScale(); // edtScaleMinChange

    // ClearGraph: the rhythmogram empty, its next bar the first.
    void ClearGraph();
    // AddRhythmBar: the beat's bar; true when the rhythmogram is full (the beat after
    // its last bar), and then it is cleared.
    bool AddRhythmBar(float ms);

    // The RR file of the seance folder behind `prefix`; SeanceStartTime is taken with
    // it. False (the failure box shown, the reading stopped) when it cannot be made.
    bool CreateRRFile(const QString& prefix);
    // One record; false (the failure box shown, the reading stopped) when it failed.
    bool WriteRR(float t, float ms);
    // A file that could not take all it was given stops the seance with its box.
    void CloseRRFile();
    void PlayBeepIfEnabled();

    TMiniSessionEnvironment m_env;
    IRROnlyView* m_view = nullptr;
    std::unique_ptr<TDeviceMini> m_device;
    bool m_isScaleSetup = false;
    bool m_playBeep = false;
    float m_rrMin = 300;
    float m_rrMax = 1500;
    float m_axisMin = 300;
    float m_axisMax = 1500;
    int m_rrNum = 0;
    // Records that reached the RR file now open.
    qint64 m_stored = 0;
};

} // namespace pulvex

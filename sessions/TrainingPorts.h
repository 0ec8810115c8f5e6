#pragma once
// The boundaries of a training seance: what the session controller is given
// (device, files, participant settings, clock, beep, the between-session box) and
// what it tells its window. Tests replace each with a fake.
#include "acquisition/devices/DeviceBase.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace pulvex {

// The device objects of the program, by kind; the detector settings reach only the
// ECG device.
struct TTrainingDeviceAccess {
    std::function<std::unique_ptr<TDeviceBase>(TDeviceKind kind)> Create;
    std::function<void(TDeviceBase& device, bool manual, float thresh, float skip)> SetupECG;
    std::function<void(TDeviceBase& device, bool invert)> SetECGInvert;
};

// The session's signal and RR files. A handle below 0 is none; writes to it fail.
class ISessionFiles {
public:
    virtual ~ISessionFiles() = default;
    virtual int Create(const QString& seanceID, const QString& fileName) = 0;
    virtual bool Write(int handle, float value, float time) = 0;
    virtual void Close(int handle) = 0;
};

// The settings kept in the current participant's record.
class IParticipantSettings {
public:
    virtual ~IParticipantSettings() = default;
    virtual QString GetValue(const QString& name) = 0;
    virtual void SetValue(const QString& name, const QString& value) = 0;
    virtual void Update() = 0;
};

// The box shown between sessions; it closes itself. Showing it never blocks.
class ISessionMessage {
public:
    virtual ~ISessionMessage() = default;
    virtual void ShowMessage() = 0;
    virtual bool IsVisible() const = 0;
};

// What the window draws. Times are seconds since the session's first sample.
class ITrainingView {
public:
    virtual ~ITrainingView() = default;
    // Every series emptied; the chart windows and the title are the controller's.
    virtual void ChartsReset() {}
    virtual void SignalPoint(float /*t*/, float /*value*/) {}
    virtual void BeatPoint(float /*t*/, float /*value*/) {}
    virtual void RRPoint(float /*t*/, float /*rrMs*/) {}
    // The signal window moved on: the signal series and beat marks are emptied.
    virtual void SignalSwept() {}
    // The RR window moved on: the RR line keeps only its last point.
    virtual void RRSwept() {}
    // Axis ranges, threshold or captions changed by the controller.
    virtual void StateChanged() {}
    // The pictures tab becomes the active page (session 1, after its first 15 s).
    virtual void MediaActivated() {}
    // The rose picture or the flower count moved on.
    virtual void RoseChanged() {}
    // The seance asks its window to close (session 6 ended, or stop while recording).
    virtual void CloseRequested() {}
};

struct TTrainingEnvironment {
    TTrainingDeviceAccess Devices;
    ISessionFiles* Files = nullptr;
    IParticipantSettings* Settings = nullptr; // none: defaults, nothing saved
    ISessionMessage* SesMessage = nullptr;
    std::function<QDateTime()> Now; // SeanceStartTime at each session start
    std::function<void()> Beep;
};

} // namespace pulvex

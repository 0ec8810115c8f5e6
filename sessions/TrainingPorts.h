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
// Writes may wait in memory until Flush, which the controller calls once per read
// tick; a failed write shows at the latest in that Flush. Close is false when what
// was written could not all reach the disk.
class ISessionFiles {
public:
    virtual ~ISessionFiles() = default;
    virtual int Create(const QString& seanceID, const QString& fileName) = 0;
    virtual bool Write(int handle, float value, float time) = 0;
    virtual bool Flush(int /*handle*/) { return true; }
    virtual bool Close(int handle) = 0;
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

// What both session windows draw: the signal chart.
class ISessionView {
public:
    virtual ~ISessionView() = default;
    // The series emptied (a time base begins); the chart windows and the title are
    // the controller's.
    virtual void ChartsReset() {}
    virtual void SignalPoint(float /*t*/, float /*value*/) {}
    virtual void BeatPoint(float /*t*/, float /*value*/) {}
    // The signal window moved on: the signal series and beat marks are emptied.
    virtual void SignalSwept() {}
    // Axis ranges, captions or the elapsed time changed by the controller.
    virtual void StateChanged() {}
    // The seance asks its window to close.
    virtual void CloseRequested() {}
};

// What the training window draws besides. Times are seconds since the session's
// first sample. It is asked to close when session 6 ended, or on stop while recording.
class ITrainingView : public ISessionView {
public:
    virtual void RRPoint(float /*t*/, float /*rrMs*/) {}
    // The RR window moved on: the RR line keeps only its last point.
    virtual void RRSwept() {}
    // The pictures tab becomes the active page (session 1, after its first 15 s).
    virtual void MediaActivated() {}
    // The rose picture or the flower count moved on.
    virtual void RoseChanged() {}
};

// What every session controller is given.
struct TSessionEnvironment {
    TTrainingDeviceAccess Devices;
    ISessionFiles* Files = nullptr;
    IParticipantSettings* Settings = nullptr; // none: defaults, nothing saved
    std::function<QDateTime()> Now;           // SeanceStartTime when a recording starts
    std::function<void()> Beep;
    // A steady clock in milliseconds that tells a silent device; none: the system's.
    std::function<qint64()> ClockMs;
};

struct TTrainingEnvironment : TSessionEnvironment {
    ISessionMessage* SesMessage = nullptr;
};

} // namespace pulvex

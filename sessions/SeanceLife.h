#pragma once
// What every seance controller lives through, whatever its device and window: the
// reading, which a failed file or a silent device ends; the recording's signal and RR
// files, whose records wait in memory until the read tick's end writes them; the one
// box that says why a seance stopped early; the device that does not open; and the
// close. A rule about files, silence or failure is written here once, for the training,
// monitoring and game seances of every device alike.
#include "sessions/TrainingPorts.h"

#include <QString>

#include <functional>

namespace pulvex {

class TSeanceLife {
public:
    virtual ~TSeanceLife();
    TSeanceLife(const TSeanceLife&) = delete;
    TSeanceLife& operator=(const TSeanceLife&) = delete;

    // Window closing: reading stops, the device closes, the files close; a file that
    // could not take all it was given is told.
    virtual void Close();
    // After the window closed: frees the device; whether the seance was recorded.
    virtual bool Finish() = 0;
    virtual void ReadTick() = 0;   // Timer1, every 100 ms
    virtual void StartClick() = 0; // sbStart

    bool IsReading() const { return m_reading; }
    bool IsRecorded() const { return m_isRecorded; }
    // A file failed or the device went silent: the seance ended early.
    bool Failed() const { return m_failed; }

    // A device that brings no sample for this long is taken for gone.
    static constexpr qint64 DeviceSilenceMs = 2000;

protected:
    // `clockMs`: a steady clock in milliseconds; none: the system's.
    TSeanceLife(ISessionFiles* files, std::function<qint64()> clockMs);

    // ---- what the controller gives ----
    virtual void Changed() = 0;
    // The window is asked to close.
    virtual void AskToClose() = 0;
    virtual TDeviceBase* SeanceDevice() const = 0;
    virtual void ReleaseDevice() = 0;
    // Whether what the files hold makes a recording worth keeping.
    virtual bool HasUsableRecording() const = 0;

    // ---- the start and the end ----
    // The device opens and the reading begins; false (after the warning box, the device
    // freed) when there is no device or it does not open.
    bool StartReading();
    // The reading begins: no failure yet, the device counts as heard now.
    void BeginReading();
    // Frees the device after closing what is still open.
    void FinishDevice();

    // ---- the files of the recording ----
    // Creates m_sid + name + ".bfd" into `handle`, its path into `path`; false (and
    // FileFailed() names it) when it could not be made.
    bool CreateSessionFile(int& handle, QString& path, const QString& name);
    // Both close whatever the other did; the first failure is the one told.
    void CloseSessionFiles();
    // The records waiting in memory go to the files; false (FileFailed() says which)
    // when a file refused them.
    bool FlushSessionFiles();
    // One record into the open file `handle` at `path`; false once a file failed.
    bool WriteRecord(int handle, const QString& path, float value, float time);
    bool FileFailed() const { return !m_failedFile.isEmpty(); }

    // ---- the read tick's end ----
    // What the tick read reaches the files: a crash loses at most one tick. A failed
    // file stops the seance; so does a device silent for DeviceSilenceMs when
    // `watchSilence`. False when the tick stopped the seance (the box was shown and the
    // window asked to close): nothing more of the tick runs.
    bool EndReadTick(bool readAny, bool watchSilence);
    // The tick's own reading ended the seance: the window is asked to close. True then.
    bool CloseWhenEnded();
    // After a tick's reading: true (the seance then stopped) when the device has
    // brought nothing for DeviceSilenceMs.
    bool DeviceWentSilent(bool readAny);
    // The reading is paused on purpose (the between-session box): silence does not count.
    void DeviceHeard() { m_lastSampleMs = ClockMs(); }
    qint64 ClockMs() const;

    // ---- failures ----
    // A failed file or a silent device ends the seance: both files close with what
    // they hold, the reading stops, one box says why (and, when `recording`, whether
    // what was recorded is kept) and the window is asked to close.
    void StopOnFailure(const QString& why, bool recording);
    // The file failure so far, when there was one.
    void StopOnFileFailure(bool recording);

    QString m_sid;
    bool m_reading = false;
    bool m_isRecorded = false;
    bool m_failed = false;
    int m_dhECG = -1; // the signal file; the RR-only seances have none
    int m_dhRR = -1;
    QString m_ecgFile; // the open files' paths, for the error box
    QString m_rrFile;
    QString m_failedFile;

private:
    ISessionFiles* m_files;
    std::function<qint64()> m_clockMs;
    qint64 m_lastSampleMs = 0;
};

} // namespace pulvex

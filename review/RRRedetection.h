#pragma once
// Re-detection of a session's R peaks over its recorded ECG: the detector
// settings kept with the participant, the recording's own sample rate, both
// detectors run over the mapped signal, and the replacement of the session's
// beat files.
#include "shell/BFDFile.h"
#include "shell/Database.h"
#include "shell/RRDataFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pulvex {

// The threshold detector's settings as the participant's record keeps them.
struct TDetectorSettings {
    float Threshold = 100; // compared with the slope measure
    float SkipTime = 400;  // refractory time, ms
};

// The settings of the participant the session belongs to (a training
// sub-session included); the defaults when there is none or nothing is stored.
TDetectorSettings ReadDetectorSettings(TDB* db, const QString& sessionID);
// Stores them with that participant; false when it cannot be found or written.
bool StoreDetectorSettings(TDB* db, const QString& sessionID, const TDetectorSettings& settings);

// The recording's rate: 1 / (t1 - t0) of its first two records, rounded to a
// whole number; fallback when that gives no usable rate.
int RecordingSampleRate(const TBFDMapping& signal, int fallback);

// Appends a record (time s, value) to the new file's records; false stops the run.
using TRRRecordWriter = std::function<bool(QByteArray& records, float time, float value)>;

// Feed every record of signal (its value negated when negate; T in ms) to a
// detector made for rate and append a record per beat: the threshold detector
// (PulseTime s, PulseValue) from its second peak on, the adaptive one
// (R_Time s, R_Value) for every beat. False when the writer failed.
bool DetectRPeaksThreshold(const TBFDMapping& signal, bool negate, int rate,
                           const TDetectorSettings& settings, QByteArray& records,
                           const TRRRecordWriter& write = AppendRRDataRecord);
bool DetectRPeaksAdaptive(const TBFDMapping& signal, bool negate, int rate, QByteArray& records,
                          const TRRRecordWriter& write = AppendRRDataRecord);

// Puts records in place as sessionID + "RR.bfd", then deletes sessionID +
// "badrr.dat". False, with the reason in error, leaves both files as they were.
bool ReplaceRRDataFile(const QString& sessionID, const QByteArray& records, QString* error);

} // namespace pulvex

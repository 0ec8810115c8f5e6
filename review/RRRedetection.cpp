#include "review/RRRedetection.h"

#include "acquisition/dsp/PulseFinder.h"
#include "acquisition/dsp/PulseFinder2.h"
#include "platform/core/DataFiles.h"
#include "platform/core/SafeFormat.h"
#include "review/RRFiles.h"
#include "review/SessionIDs.h"
#include "shell/Errors.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace pulvex {
namespace {

const QString kThresholdKey = QStringLiteral("Training.Algorithm.Threshold");
const QString kSkipTimeKey = QStringLiteral("Training.Algorithm.SkipTime");

// A time step this short is a damaged file, not a device: sizing the detectors'
// rings by it would take all the memory.
constexpr double kMaxRate = 100000;

bool FindParticipant(TDB* db, const QString& sessionID)
{
    // The folder first: the parent of a sub-session's identifier is its seance.
    return db && db->Patient &&
           db->Patient->Find(db->GetParentIDFromID(SessionFolderOf(sessionID)));
}

} // namespace

TDetectorSettings ReadDetectorSettings(TDB* db, const QString& sessionID)
{
    TDetectorSettings s;
    if (!FindParticipant(db, sessionID))
        return s;
    s.Threshold = DotTextToFloatDef(db->Patient->GetValue(kThresholdKey), s.Threshold);
    s.SkipTime = DotTextToFloatDef(db->Patient->GetValue(kSkipTimeKey), s.SkipTime);
    return s;
}

bool StoreDetectorSettings(TDB* db, const QString& sessionID, const TDetectorSettings& settings)
{
    if (!FindParticipant(db, sessionID))
        return false;
    db->Patient->SetValue(kThresholdKey, FloatToDotText(settings.Threshold));
    db->Patient->SetValue(kSkipTimeKey, FloatToDotText(settings.SkipTime));
    try {
        return db->Patient->Update();
    } catch (const std::exception&) {
        return false;
    }
}

int RecordingSampleRate(const TBFDMapping& signal, int fallback)
{
    if (signal.Count < 2)
        return fallback;
    const double step = double(signal.Time(1)) - double(signal.Time(0));
    const double rate = std::nearbyint(1 / step);
    if (!(rate > 0) || !(rate <= kMaxRate)) // also NaN and infinity
        return fallback;
    return int(rate);
}

bool DetectRPeaksThreshold(const TBFDMapping& signal, bool negate, int rate,
                           const TDetectorSettings& settings, QByteArray& records,
                           const TRRRecordWriter& write)
{
    TPulseFinder pf{float(rate), 0.08f};
    pf.ECGThreshold = settings.Threshold;
    pf.ECGSkipTime = settings.SkipTime;
    // The first peak's refractory time must not count from time 0.
    pf.PulseTime = -settings.SkipTime;
    const float sign = negate ? -1.0f : 1.0f;
    for (qsizetype i = 0; i < signal.Count; ++i)
        if (pf.Put(sign * signal.Value(i), signal.Time(i) * 1000.0f) &&
            !write(records, pf.PulseTime / 1000, pf.PulseValue))
            return false;
    return true;
}

bool DetectRPeaksAdaptive(const TBFDMapping& signal, bool negate, int rate, QByteArray& records,
                          const TRRRecordWriter& write)
{
    TPulseFinder2 pf{float(rate)};
    const float sign = negate ? -1.0f : 1.0f;
    const float start = signal.Count > 0 ? signal.Time(0) * 1000.0f : 0.0f;
    // The detector keeps its first beat as the reference of the first interval;
    // the file lists beats, so that one is written too, unless it is too close to
    // the start to be told from a cut-off complex.
    bool first = true;
    float refTime = -1, refValue = 0;
    const auto writeReference = [&] {
        first = false;
        return !(refTime != -1 && refTime - start > pf.Min_RR_Time) ||
               write(records, refTime / 1000, refValue);
    };
    for (qsizetype i = 0; i < signal.Count; ++i) {
        const float before = pf.Prev_R_Time;
        if (pf.Put(sign * signal.Value(i), signal.Time(i) * 1000.0f)) {
            if (first && !writeReference())
                return false;
            if (!write(records, pf.R_Time / 1000, pf.R_Value))
                return false;
        } else if (first && pf.Prev_R_Time != before) {
            refTime = pf.R_Time;
            refValue = pf.R_Value;
        }
    }
    return !first || writeReference();
}

bool ReplaceRRDataFile(const QString& sessionID, const QByteArray& records, QString* error)
{
    const QString rrFile = MakeDataFileName(sessionID, QStringLiteral("RR"), QStringLiteral("bfd"));
    const QString badFile = sessionID + QStringLiteral("badrr.dat");
    // Nobody may have the old file mapped while it is replaced.
    const FileLock lock(rrFile);
    if (!lock.ok()) {
        if (error)
            *error = SafeFormat(GetLangText(QStringLiteral("svf.msg.redetect_inuse"),
                                            QStringLiteral("\"%s\" is in use")),
                                rrFile);
        return false;
    }
    // Kept to put back should the exclusion list refuse to go.
    QByteArray old;
    const bool hadRR = QFileInfo::exists(rrFile);
    if (hadRR && !ReadRegularFile(rrFile, old, error))
        return false;
    if (!CreateRRDataFile(rrFile, records, error))
        return false;
    if (RemoveFileIfExists(badFile))
        return true;
    if (error)
        *error = SafeFormat(GetLangText(QStringLiteral("svf.msg.redetect_nodelete"),
                                        QStringLiteral("Cannot delete \"%s\"")),
                            badFile);
    if (hadRR)
        WriteWholeFile(rrFile, old, nullptr, kKeepFileMode);
    else
        RemoveFileIfExists(rrFile);
    return false;
}

} // namespace pulvex

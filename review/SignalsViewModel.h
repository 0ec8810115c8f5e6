#pragma once
// The results view without its widgets: the shown session's beats and signal,
// its loading, analysis, corrections and saving. TfmSignalsview shows it.
#include "acquisition/analysis/RRData.h"
#include "review/RRFiles.h"
#include "review/ResultsDisplay.h"
#include "review/SessionRecords.h"
#include "review/SignalWindow.h"
#include "plots/MinMaxPyramid.h"
#include "review/analysis/IntervalogramDisplay.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pulvex {

enum TDataViewType { dvtNone = 0, dvtECG = 1, dvtPPG = 2 };

class TSignalsViewModel : public QObject {
    Q_OBJECT
public:
    TSignalsViewModel();
    ~TSignalsViewModel() override;

    // ---- the view's data ----
    pulvex::RRList RRList;                       // beats of the shown session, in time order
    QString PrevSessionID = QStringLiteral(" "); // one blank: nothing loaded yet
    QString IIRR_ParamName;
    TDataViewType DataViewType = dvtNone;
    bool IsChanged = false;       // beats moved since the last analysis
    bool IgnoreInvalidRR = false; // the user accepted the suspicious intervals
    bool InvalidRR = false;       // the last analysis found a suspicious interval
    int MovedRR = -1, MenuRR = -1, MenuRR1 = -1;
    double LastSampleTime = 0;                  // days
    double TimeInterval = kInitialTimeInterval; // days
    int RealSessionDuration = 0;                // seconds
    qsizetype ScrollLength = 0;
    bool PrevECGOn = false, PrevPPGOn = false;
    float PrevECGMin = 0, PrevECGMax = 0, PrevPPGMin = 0, PrevPPGMax = 0;
    bool InverseSignal = false; // the ECG is shown negated
    TIVGLimits IVGLimits;
    TRRIndices Indices;
    bool IndicesValid = false;
    TIntervalogramData Intervalogram;
    // Files of the shown session left out because their times are damaged.
    QStringList DamagedFiles;

    bool FIsModified() const { return m_modified; }
    void FSetModified(bool v);

    // ---- the signal on show: (time s, value) float pairs at any byte offset,
    // read in place from the mapped file ----
    const void* SignalPairs() const;
    // The min/max summary of the mapped signal, built in the one pass that also
    // checks its times (null without a signal file); charts borrow it.
    const MinMaxPyramid* SignalSummary() const { return m_mapping ? &m_summary : nullptr; }
    size_t SignalCount() const;
    // The mapped signal file while a session shows one (null otherwise); the
    // re-detection reads it from here, since the view holds the file's lock.
    const TBFDMapping* SignalMapping() const { return m_mapping; }

    // ---- operations ----
    // Displays refreshed by Recalculate and emptied by Clear; not owned.
    void AddDisplay(TResultsDisplay* display);
    void RemoveDisplay(TResultsDisplay* display);

    // Chooses DataViewType by the session's signal file; the amplitude scale
    // to show comes back in minimum and maximum.
    TDataViewType SetSessionView(const QString& sessionID, float& minimum, float& maximum);
    // Remembers an amplitude scale for the signal kind on show.
    void RememberAmplitude(float minimum, float maximum);
    // Shows a session; an empty identifier empties the view. False when the
    // identifier is the one on show (nothing is loaded again).
    bool SetSessionID(const QString& sessionID);
    void Clear();
    void Recalculate();
    // Sets IVGLimits and hands them to every display.
    void ApplyIVGLimits(const TIVGLimits& limits);
    // Stores the acceptance flag and, when corrections are pending, the beat
    // files (asking first when showMessage). False when the files could not
    // be written: the corrections then stay pending.
    bool SaveChanges(bool showMessage);

    // ---- corrections; each marks the view modified and withdraws the
    // acceptance of suspicious intervals ----
    // A drag step: the analysis waits for FinishMove.
    void MoveBeat(int index, float rtime);
    void FinishMove();
    bool SetIntervalBad(int index, bool bad);
    // Inserts a beat at rtime (ms) in time order; its index.
    int InsertBeat(float rtime);
    bool DeleteBeat(int index);

    // Flips the shown ECG with the seance record's flag; when the record cannot
    // store it, nothing flips, the user is told, and the result is false.
    bool ToggleInverseSignal();

    // Whether leaving the signal tab must warn about suspicious intervals, and
    // with which text.
    bool NeedsInvalidRRWarning(bool toFirstTab, bool canMonitor) const;
    QString InvalidRRWarningText() const;

    // Tests replace the record writer of the RR file and the renames of the file pair.
    TBFDRecordWriter WriteRecord = WriteBFDRecord;
    TRenameFile RenameFile = RenameFileOver;

signals:
    void modifiedChanged(bool modified);

private:
    void LoadSignalFile(const QString& name);
    void CloseSignal();
    void Corrected();
    void WatchDatabase();
    void FollowIDChange(const QString& oldID, const QString& newID);

    bool m_modified = false;
    TBFDMapping* m_mapping = nullptr;
    MinMaxPyramid m_summary;
    std::vector<float> m_flatLine; // the zero line of a session without a signal file
    std::vector<TResultsDisplay*> m_displays;
    QPointer<TDB> m_watched;
};

} // namespace pulvex

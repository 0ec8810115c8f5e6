#include "review/SignalsViewModel.h"

#include "acquisition/analysis/RRIndices.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "review/SessionIDs.h"
#include "shell/lang/LangTables.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <string>

namespace pulvex {

namespace {
// Longer than any recording: a time beyond it, or one that is not a number,
// can only come from a damaged file.
constexpr double kMaxFileSeconds = 7 * kSecondsPerDay;

bool SoundTime(double seconds)
{
    return std::fabs(seconds) <= kMaxFileSeconds; // false for NaN
}

// Judged from the summary's pass: no pass of its own over a day of records.
bool SoundSignal(const MinMaxPyramid& summary)
{
    const MinMax times = summary.timeRange();
    return !summary.timeNaN() && !times.empty() && SoundTime(times.min) && SoundTime(times.max);
}

bool SoundBeats(const RRList& list)
{
    return std::all_of(list.begin(), list.end(),
                       [](const TRRData& d) { return SoundTime(double(d.Rtime) / 1000.0); });
}
} // namespace

TSignalsViewModel::TSignalsViewModel() = default;

TSignalsViewModel::~TSignalsViewModel()
{
    CloseSignal();
}

void TSignalsViewModel::FSetModified(bool v)
{
    const bool changed = m_modified != v;
    m_modified = v;
    if (changed)
        emit modifiedChanged(v);
}

const void* TSignalsViewModel::SignalPairs() const
{
    if (m_mapping)
        return m_mapping->Records;
    return m_flatLine.empty() ? nullptr : m_flatLine.data();
}

size_t TSignalsViewModel::SignalCount() const
{
    if (m_mapping)
        return size_t(m_mapping->Count);
    return m_flatLine.size() / 2;
}

void TSignalsViewModel::AddDisplay(TResultsDisplay* display)
{
    if (display && std::find(m_displays.begin(), m_displays.end(), display) == m_displays.end())
        m_displays.push_back(display);
}

void TSignalsViewModel::RemoveDisplay(TResultsDisplay* display)
{
    m_displays.erase(std::remove(m_displays.begin(), m_displays.end(), display), m_displays.end());
}

TDataViewType TSignalsViewModel::SetSessionView(const QString& sessionID, float& minimum,
                                                float& maximum)
{
    if (QFile::exists(sessionID + QStringLiteral("ECG.bfd"))) {
        DataViewType = dvtECG;
        minimum = PrevECGOn ? PrevECGMin : -800;
        maximum = PrevECGOn ? PrevECGMax : 800;
    } else if (QFile::exists(sessionID + QStringLiteral("PPG.bfd"))) {
        DataViewType = dvtPPG;
        minimum = PrevPPGOn ? PrevPPGMin : 0;
        maximum = PrevPPGOn ? PrevPPGMax : 1200;
    } else {
        DataViewType = dvtNone;
    }
    return DataViewType;
}

void TSignalsViewModel::RememberAmplitude(float minimum, float maximum)
{
    if (DataViewType == dvtECG) {
        PrevECGMin = minimum;
        PrevECGMax = maximum;
        PrevECGOn = true;
    } else if (DataViewType == dvtPPG) {
        PrevPPGMin = minimum;
        PrevPPGMax = maximum;
        PrevPPGOn = true;
    }
}

bool TSignalsViewModel::SetSessionID(const QString& sessionID)
{
    if (sessionID == PrevSessionID)
        return false;
    PrevSessionID = sessionID;
    WatchDatabase();

    ApplyIVGLimits(sessionID.isEmpty() ? TIVGLimits{} : ReadIVGLimits(Database, sessionID).Limits);

    IsChanged = false;
    FSetModified(false);
    MovedRR = MenuRR = MenuRR1 = -1;

    Clear();
    DamagedFiles.clear();
    LastSampleTime = 0;
    ScrollLength = 0;
    RealSessionDuration = 0;
    InverseSignal = false;

    if (!sessionID.isEmpty()) {
        if (DataViewType == dvtECG)
            LoadSignalFile(QStringLiteral("ECG.bfd"));
        else if (DataViewType == dvtPPG)
            LoadSignalFile(QStringLiteral("PPG.bfd"));
        LoadRRFile(sessionID, QStringLiteral("RR.bfd"), RRList);
        if (!SoundBeats(RRList)) {
            RRList.clear();
            DamagedFiles << sessionID + QStringLiteral("RR.bfd");
        }
        if (ScrollLength == 0 && !RRList.empty()) {
            // No signal: a flat line over the beats' span keeps the time axis.
            const double last = RRList.back().Rtime;
            ScrollLength = qsizetype(RoundHalfEven(last));
            LastSampleTime = last / kMsPerDay;
            RealSessionDuration = int(Trunc(last / 1000));
            m_flatLine = {0.0f, 0.0f, float(last / 1000), 0.0f};
        }
    }

    Recalculate();
    if (!DamagedFiles.isEmpty())
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(GetLangText(QStringLiteral("svf.err.damaged"),
                                    QStringLiteral("Файл повреждён, его данные не показаны:\r\n%s")),
                        DamagedFiles.join(QStringLiteral("\r\n"))),
                    mbOK, this);

    IgnoreInvalidRR = false;
    IIRR_ParamName = AcceptanceKeyOf(sessionID);
    if (!PrevSessionID.isEmpty())
        IgnoreInvalidRR = ReadAcceptanceFlag(Database, sessionID);
    return true;
}

void TSignalsViewModel::LoadSignalFile(const QString& name)
{
    RealSessionDuration = 0;
    InverseSignal = ReadInverseECG(Database, PrevSessionID);
    CloseSignal();
    m_mapping = OpenBFDMapping(PrevSessionID + name);
    if (!m_mapping)
        return;
    if (m_mapping->Count == 0) {
        CloseSignal();
        return;
    }
    // The summary of the records, in place: built once for the file, it is also what
    // the charts draw from.
    m_summary.build(m_mapping->Records, size_t(m_mapping->Count));
    if (!SoundSignal(m_summary)) {
        CloseSignal();
        DamagedFiles << PrevSessionID + name;
        return;
    }
    // The mapping stays open while the session is on show: the chart reads
    // the records in place, so a day-long recording is never copied.
    const double lastTime = m_mapping->Time(m_mapping->Count - 1);
    RealSessionDuration = int(Trunc(lastTime));
    ScrollLength = std::max(ScrollLength, m_mapping->Count);
    LastSampleTime = std::max(LastSampleTime, lastTime / kSecondsPerDay);
}

void TSignalsViewModel::CloseSignal()
{
    m_summary.clear();
    if (m_mapping) {
        CloseBFDMapping(m_mapping);
        m_mapping = nullptr;
    }
    m_flatLine.clear();
}

void TSignalsViewModel::Clear()
{
    // Displays let go of the signal before its mapping closes.
    for (TResultsDisplay* d : m_displays)
        d->ClearDisplay();
    RRList.clear();
    Intervalogram = {};
    CloseSignal();
}

void TSignalsViewModel::ApplyIVGLimits(const TIVGLimits& limits)
{
    IVGLimits = limits;
    for (TResultsDisplay* d : m_displays)
        d->ApplyIVGLimits(limits);
}

void TSignalsViewModel::Recalculate()
{
    Intervalogram = FillIntervalogram(RRList);
    InvalidRR = Intervalogram.InvalidRR;
    // Fields the analysis leaves unwritten when it stops read as zero.
    Indices = TRRIndices{};
    std::string text;
    CalcRRIndices(RRList, Indices, text);
    IndicesValid = text.empty();
    if (!IndicesValid)
        Indices = TRRIndices{};
    for (TResultsDisplay* d : m_displays)
        d->ShowAnalysis(*this);
    IsChanged = false;
}

bool TSignalsViewModel::SaveChanges(bool showMessage)
{
    const bool loaded = !PrevSessionID.isEmpty() && PrevSessionID != QStringLiteral(" ");
    if (Database && loaded)
        StoreAcceptanceFlag(Database, PrevSessionID, IgnoreInvalidRR);
    if (!m_modified)
        return true;

    QString question;
    if (DataViewType == dvtECG)
        question = GetLangText(QStringLiteral("svf.msg1"),
                               QStringLiteral("Данные ЭКГ были изменены.\r\nСохранить изменения?"));
    else if (DataViewType == dvtPPG)
        question = GetLangText(QStringLiteral("svf.msg1.ppg"),
                               QStringLiteral("Данные ФПГ были изменены.\r\nСохранить изменения?"));
    else
        question = GetLangText(QStringLiteral("svf.msg1.none"),
                               QStringLiteral("Data was changed. Do you want to save it?"));
    if (showMessage &&
        ShowMessage(MsgKind::Confirmation, QString(), question, mbYes | mbNo, this) != mbYes) {
        FSetModified(false);
        return true;
    }
    FSetModified(false);
    if (!loaded)
        return true;
    const TRRFilesSaved saved =
        SaveRRFiles(PrevSessionID, RRList, Database, WriteRecord, RenameFile);
    if (saved == TRRFilesSaved::Both)
        return true;
    // The corrections stay pending for another try, which writes the pair anew.
    FSetModified(true);
    const QString text =
        saved == TRRFilesSaved::Neither
            ? GetLangText(QStringLiteral("svf.msg.save_error"),
                          QStringLiteral("Не удалось сохранить изменения RR-интервалов. "
                                         "Файлы сеанса остались прежними."))
            : GetLangText(QStringLiteral("svf.msg.save_error_partial"),
                          QStringLiteral("Изменения RR-интервалов сохранены не полностью: "
                                         "RR-интервалы записаны, а список исключённых "
                                         "интервалов остался прежним и может указывать на "
                                         "другие интервалы. Сохраните изменения ещё раз."));
    ShowMessage(MsgKind::Error, QString(), text, mbOK, this);
    return false;
}

bool TSignalsViewModel::ToggleInverseSignal()
{
    if (!ToggleInverseECG(Database, PrevSessionID)) {
        ShowMessage(MsgKind::Error, QString(),
                    GetLangText(QStringLiteral("svf.msg.invert_error"),
                                QStringLiteral("Не удалось сохранить инверсию ЭКГ в записи "
                                               "сеанса. ЭКГ показана как прежде.")),
                    mbOK, this);
        return false;
    }
    InverseSignal = ReadInverseECG(Database, PrevSessionID);
    return true;
}

void TSignalsViewModel::Corrected()
{
    IsChanged = true;
    FSetModified(true);
    IgnoreInvalidRR = false;
    Recalculate();
}

void TSignalsViewModel::MoveBeat(int index, float rtime)
{
    if (index < 0 || index >= int(RRList.size()))
        return;
    RRList[size_t(index)].Rtime = rtime;
    IsChanged = true;
    FSetModified(true);
    IgnoreInvalidRR = false;
}

void TSignalsViewModel::FinishMove()
{
    if (IsChanged)
        Recalculate();
}

bool TSignalsViewModel::SetIntervalBad(int index, bool bad)
{
    if (index < 0 || index >= int(RRList.size()))
        return false;
    RRList[size_t(index)].IsBad = bad;
    Corrected();
    return true;
}

int TSignalsViewModel::InsertBeat(float rtime)
{
    const auto at = std::lower_bound(RRList.begin(), RRList.end(), rtime,
                                     [](const TRRData& d, float t) { return d.Rtime < t; });
    TRRData beat;
    beat.Rtime = rtime;
    const auto index = at - RRList.begin();
    RRList.insert(at, beat);
    Corrected();
    return int(index);
}

bool TSignalsViewModel::DeleteBeat(int index)
{
    if (index < 0 || index >= int(RRList.size()))
        return false;
    RRList.erase(RRList.begin() + index);
    Corrected();
    return true;
}

bool TSignalsViewModel::NeedsInvalidRRWarning(bool toFirstTab, bool canMonitor) const
{
    return !toFirstTab && !IgnoreInvalidRR && canMonitor && InvalidRR;
}

QString TSignalsViewModel::InvalidRRWarningText() const
{
    if (m_modified)
        return GetLangText(QStringLiteral("svf.msg4"),
                           QStringLiteral("Остались некоторые участки записи, которые, возможно, "
                                          "содержат неотредактированные артефакты."));
    return GetLangText(
        QStringLiteral("svf.msg5"),
        QStringLiteral("Внимание! Обнаружены кардиоинтервалы, длительность которых отличается от "
                       "соседних более чем на 20%. Это указывает либо на наличие "
                       "неотредактированных артефактов, либо на аритмию"));
}

void TSignalsViewModel::WatchDatabase()
{
    if (m_watched == Database)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = Database;
    if (Database)
        connect(Database, &TDB::OnIDChanged, this,
                [this](TDBObject*, const QString& oldID, const QString& newID) {
                    FollowIDChange(oldID, newID);
                });
}

void TSignalsViewModel::FollowIDChange(const QString& oldID, const QString& newID)
{
    // A renamed participant or seance moves the folder of the session on show;
    // its pending corrections must go to the new place.
    if (oldID.isEmpty() || !PrevSessionID.startsWith(oldID))
        return;
    PrevSessionID = newID + PrevSessionID.mid(oldID.size());
}

} // namespace pulvex

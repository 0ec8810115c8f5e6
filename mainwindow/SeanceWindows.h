#pragma once
// What the main window asks of the windows built above the shell: the session
// dialogs, the session windows and the results view. The program installs the
// real ones before the main window is created; tests install their own.
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace pulvex {

class ISeanceWindows {
public:
    virtual ~ISeanceWindows() = default;
    // The seance-type dialog: 1 monitoring, 2 biofeedback training, 3 game,
    // anything else when nothing was chosen.
    virtual int ChooseSeanceKind() = 0;
    // The parameter dialogs; false when cancelled.
    virtual bool AskMonitoringParameters(QString& time) = 0;
    virtual bool AskTrainingParameters(QString& time, QString& baseTime, float& level) = 0;
    // The session windows; true when something was recorded into seance `id`.
    // A kind whose window is not part of the program records nothing.
    virtual bool ExecuteMonitoring(const QString& id, const QString& time) = 0;
    virtual bool ExecuteTraining(const QString& id, const QString& time, const QString& baseTime,
                                 float level) = 0;
    virtual bool ExecuteGame(const QString& id, const QString& nickName) = 0;
};

// What the shown session's analysis displays show, for the web upload.
struct TResultsSummary {
    std::vector<QPointF> Spectrum;  // the spectrum line: (frequency, power)
    std::vector<QPointF> Histogram; // the histogram's bars: (X, share)
    // The index bars' positions.
    float Health = 0, Adaptation = 0, Aging = 0, Stress = 0;
};

// The results view on the main window's results tab.
class IResultsView {
public:
    virtual ~IResultsView() = default;
    virtual QWidget* Widget() = 0;
    virtual void SetSessionView(const QString& sessionID) = 0;
    // An empty identifier empties the view and releases every file it held.
    virtual void SetSessionID(const QString& sessionID) = 0;
    // Saves pending changes; with `ask` after asking the user. False when they
    // could not be written: they stay pending and on show, and the view said why.
    virtual bool SaveChanges(bool ask) = 0;
    // The view's save button: the main window's card and notes, then the view,
    // without a question; the notes stay on screen. False when something could
    // not be saved.
    virtual bool sbSaveClick() = 0;
    virtual void StopAtlasTimer() = 0;
    // A folder above the shown session was moved from oldID to newID; pending
    // changes must reach the new place.
    virtual void FollowIDChange(const QString& oldID, const QString& newID) = 0;
    // The session shown; empty when none.
    virtual QString ShownSessionID() = 0;
    virtual TResultsSummary Summary() = 0;
    // Writes the statistics conclusion as RTF; false with the reason in `error`.
    virtual bool SaveConclusion(const QString& fileName, QString* error) = 0;
};

// The dynamics report of the seance folder seanceID, shown modally.
using TDynamicsReport = std::function<void(const QString& seanceID)>;

using TResultsViewFactory = std::function<std::unique_ptr<IResultsView>(QWidget* parent)>;

// Installed by the program before the main window is created; the main window
// keeps no ownership of the session windows.
void InstallSeanceWindows(ISeanceWindows* windows);
ISeanceWindows* InstalledSeanceWindows();
// The main window calls the factory once while it is created.
void InstallResultsViewFactory(TResultsViewFactory factory);
const TResultsViewFactory& InstalledResultsViewFactory();
// The dynamics button stays disabled while none is installed.
void InstallDynamicsReport(TDynamicsReport report);
const TDynamicsReport& InstalledDynamicsReport();

} // namespace pulvex

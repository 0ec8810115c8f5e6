#pragma once
// The two commands of the exchange tab: send the focused seance to the doctor,
// and fetch the doctor's answers. The main window hands over what the commands
// need of it through the ports; the commands work on the global database.
#include "sync/SyncClient.h"
#include "sync/SyncRoutines.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

namespace pulvex {

class TDataObject;

struct SyncPorts {
    // Card, conclusion and results view; false when something could not be
    // saved (the save has told the user why).
    std::function<bool()> SaveAll;
    std::function<void()> ClearLog;
    SyncLogFn Log; // one line of the tab's log
    std::function<QString()> PatientEMail, DoctorEMail;
    std::function<TDataObject*()> FocusedSeanceNode; // nullptr: no focused node
    std::function<QString()> FocusedCaption;
    std::function<void()> RepaintFocused;
    std::function<QString()> CoursePatientID; // whose seance list is shown
    std::function<void()> FillCourse;
    std::function<void()> EmptyResultsView;
    std::function<QDateTime()> Now;
    QObject* Owner = nullptr; // of the message boxes
};

// Both throw ESyncError (service, archive) for the caller's error box; boxes of
// their own checks end them quietly.
void SyncSendSeance(const SyncPorts& ports);
void SyncReceiveAnswers(const SyncPorts& ports);

QString SyncTempDir();
bool IsUsableEMail(const QString& address);

} // namespace pulvex

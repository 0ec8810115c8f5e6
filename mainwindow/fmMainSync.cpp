// The main window's side of the web upload: what the frame sends is written
// from the session the results view shows.
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "shell/Database.h"
#include "shell/Errors.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/fmMain.h"
#include "sync/SyncDataXml.h"
#include "sync/fmPHPServerSync.h"

#include <QLineEdit>

namespace pulvex {

namespace {

struct TSeanceStamp {
    QString Date;
    QString GUID;
};

// The record of the seance whose folder holds the session: the shared cursor
// may stand on another seance, whose date and identifier must not travel with
// this one's files.
TSeanceStamp SeanceStampOf(const QString& sessionID)
{
    if (!Database)
        return {};
    const QString seanceID = sessionID.left(sessionID.lastIndexOf(u'/') + 1);
    TSeanceDBObject& seances = *Database->Seance;
    if (seances.ID() != seanceID) {
        seances.SetParentID(Database->GetParentIDFromID(seanceID));
        if (!seances.Find(seanceID))
            return {};
    }
    return {seances.GetValue(QStringLiteral("Date")), seances.GetValue(QStringLiteral("GUID"))};
}

} // namespace

void TfmMain::WriteSyncDataXml()
{
    const QString S = fmSignalsView ? fmSignalsView->ShownSessionID() : QString();
    if (Trim(S).isEmpty() || IsPatientListShown()) {
        // The send goes on and reports the missing files: an earlier send's
        // session must not go out in place of the one not chosen.
        fmPHPServerSync->ObservationPath.clear();
        fmPHPServerSync->ObservationDate.clear();
        fmPHPServerSync->ObservationUID.clear();
        ShowMessage(MsgKind::Warning, QString(),
                    GetLangText(QStringLiteral("mf.msg.noseance"),
                                QStringLiteral("Не выбрано обследование...")),
                    mbOK, this);
        return;
    }
    const TSeanceStamp stamp = SeanceStampOf(S);
    fmPHPServerSync->ObservationPath = S;
    fmPHPServerSync->ObservationDate = stamp.Date;
    fmPHPServerSync->ObservationUID = stamp.GUID;
    fmPHPServerSync->Patient_Identificator = Trim(ENickName->text());
    fmPHPServerSync->Patient_Name = Trim(ESurname->text());
    fmPHPServerSync->UserKeyNo.clear();

    QString error;
    if (!fmSignalsView->SaveConclusion(S + QStringLiteral("Conclusion.rtf"), &error))
        throw EFileError(error);
    const TResultsSummary shown = fmSignalsView->Summary();
    TSyncDataXml data;
    data.Spectrum = shown.Spectrum;
    data.Histogram = shown.Histogram;
    data.Health = shown.Health;
    data.Adaptation = shown.Adaptation;
    data.Aging = shown.Aging;
    data.Stress = shown.Stress;
    data.NickName = ENickName->text();
    data.Age = EAge->text();
    data.Sex = GetCurrentPatientSex();
    SaveSyncDataXml(S + QStringLiteral("Data.xml"), data);
}

void TfmMain::SyncAfterDataSend() {}

} // namespace pulvex

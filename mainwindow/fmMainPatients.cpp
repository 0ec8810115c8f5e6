// The participant list and the card of the main window.
#include "mainwindow/fmMain.h"
#include "sync/SyncPanel.h"

#include "shell/Database.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"
#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/Icons.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/MusicInfo.h"
#include "mainwindow/PatientTV.h"
#include "shell/options/SeanceRules.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmFind.h"
#include "mainwindow/fmTextInput.h"

#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <utility>

namespace pulvex {

void TfmMain::ClearPatientTV()
{
    PatientTV->Clear();
}

// Rebuilds the list from the patient table's cursor. processEvents lets the cleared list repaint
// while user input waits, so nobody can click a half-filled list.
void TfmMain::FillPatientTV()
{
    ClearPatientTV();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!Database)
        return;
    TPatientDBObject& patients = *Database->Patient;
    // The loop stops at the first failed First/Next or at end of data. Each pass reads the record
    // under the cursor.
    for (bool ok = patients.First(); ok && !patients.ReadEOF(); ok = patients.Next()) {
        TPatientData data;
        ReadPatientRecord(data, Database);
        PatientTV->AddPatient(data);
    }
    // Sorting comes before focusing, so the alphabetically first participant gets the focus. Its
    // focus change then fills the card.
    if (PatientTV->TopLevelCount() > 0) {
        PatientTV->SortByName();
        PatientTV->SetFocusedNode(PatientTV->GetFirst());
    }
}

// GetPatientNode maps any node to its participant node. Moving between nodes of one participant
// saves nothing and refills nothing.
void TfmMain::PatientTVFocusChanging(PVirtualNode oldNode, PVirtualNode newNode)
{
    // Going back to the participant whose card could not be written: the
    // fields keep what was typed.
    if (FPatientReturning)
        return;
    PVirtualNode oldPatient = PatientTV->GetPatientNode(oldNode);
    PVirtualNode newPatient = PatientTV->GetPatientNode(newNode);
    // An unsaved card that fails to write holds the old node. PatientTVFocusChanged then puts the
    // focus back, so the typed values are not replaced.
    if (oldPatient && oldPatient != newPatient && !SavePatientChanges(oldPatient)) {
        FPatientHeldNode = oldNode;
        return;
    }
    // The card is refilled only when the participant really changes. A null newNode leaves the
    // emptying of the card to PatientTVFocusChanged.
    if (newNode && newNode != oldNode && oldPatient != newPatient)
        FillPatientInfo(PatientTV->GetPatientData(newPatient)->ID);
}

void TfmMain::PatientTVFocusChanged(PVirtualNode node)
{
    // std::exchange clears the held node, so the focus is returned at most once per failed save.
    // FPatientReturning keeps PatientTVFocusChanging from saving or refilling during that return.
    if (PVirtualNode held = std::exchange(FPatientHeldNode, nullptr); held && node && held != node) {
        FPatientReturning = true;
        PatientTV->SetFocusedNode(held);
        FPatientReturning = false;
        return;
    }
    // Focus removed entirely, with no node at all, leaves an empty card.
    if (!node && !FPatientReturning)
        FillPatientInfo(QString());
}

void TfmMain::FillPatientInfo(const QString& id)
{
    // While a sex change reloads the focused seance, the card is left as typed.
    if (IsSexChanged)
        return;
    // Raised so PatientInfoChange ignores the edits the setText calls below cause. The Reset guard
    // lowers it on every exit, exceptions included.
    SetPatientInfo = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{SetPatientInfo};
    TPatientDBObject* patients = Database ? Database->Patient.get() : nullptr;
    // A missing database, an empty id or an id not in the table turns every value into an empty
    // string. Each field is then cleared.
    const bool found = patients && !id.isEmpty() && patients->Find(id);
    const auto value = [&](const char* key) {
        return found ? patients->GetValue(QLatin1String(key)) : QString();
    };
    ENickName->setText(value("Name"));
    ESurname->setText(value("Surname"));
    EAge->setText(value("Age"));
    EAddress->setText(value("Address"));
    EPhone->setText(value("Phone"));
    EEducation->setText(value("Education"));
    EOccupation->setText(value("Occupation"));
    EJob->setText(value("Job"));
    EAntro1->setText(value("Antro1"));
    EAntro2->setText(value("Antro2"));
    EAntro3_M->setText(value("Antro3_M"));
    EAntro4->setText(value("Antro4"));
    EAntro5->setText(value("Antro5"));
    SyncPanel->EPatientEMail->setText(value("PatientEMail"));
    SyncPanel->EDoctorEMail->setText(value("DoctorEMail"));
    // findText returns -1 for a text that is not in the list. setCurrentIndex(-1) then leaves the
    // combo with no selection.
    EAntro3_W->setCurrentIndex(EAntro3_W->findText(value("Antro3_W"), Qt::MatchExactly));
    if (found) {
        // Only exactly "M" or "W"; the buttons are not exclusive while both are clear.
        const QString gender = value("Gender");
        // An auto-exclusive button cannot be unchecked by setChecked(false). Switching exclusivity
        // off lets a stored value such as an empty string clear both.
        sRadioButton1->setAutoExclusive(false);
        sRadioButton2->setAutoExclusive(false);
        sRadioButton1->setChecked(gender == u"M");
        sRadioButton2->setChecked(gender == u"W");
        sRadioButton1->setAutoExclusive(true);
        sRadioButton2->setAutoExclusive(true);
    }
}

// Gives "M", "W" or an empty string. The empty result is what makes ActSeanceAddExecute ask for
// the sex before starting a seance.
QString TfmMain::GetCurrentPatientSex() const
{
    if (sRadioButton1->isChecked())
        return QStringLiteral("M");
    if (sRadioButton2->isChecked())
        return QStringLiteral("W");
    return {};
}

QString TfmMain::GetInfo(const QString& What) const
{
    // Surname, nickname and age come from the fields as typed, not from the stored record. The
    // seance date stays empty when there is no seance object.
    TMusicInfoSource source{ESurname->text(), ENickName->text(), EAge->text(), {}};
    if (Database && Database->Seance)
        source.SeanceDate = Database->Seance->GetValue(QStringLiteral("Date"));
    return AnswerMusicInfo(What, source);
}

void TfmMain::PatientInfoChange(QObject* sender)
{
    // Changes made by FillPatientInfo or the text import are not user edits.
    if (SetPatientInfo)
        return;
    PVirtualNode node = PatientTV->GetPatientNode(PatientTV->FocusedNode());
    if (!node)
        return;
    TPatientData* data = PatientTV->GetPatientData(node);
    // Marks the focused participant so SavePatientChanges writes the card at the next focus change
    // or save.
    data->Modify = true;
    if (sender == ENickName) {
        data->Caption = ENickName->text();
        if (fmCourseTV && fmCourseTV->lblPatientName)
            fmCourseTV->lblPatientName->setText(data->Caption);
        // Sorted when the edit ends, not under the user's typing.
        PatientTV->InvalidateNode(node);
    } else if (sender == sRadioButton1 || sender == sRadioButton2) {
        // The focused seance is loaded anew, so its results follow the new sex.
        IsSexChanged = true;
        // The guard keeps FillPatientInfo from overwriting the card while the seance is refocused
        // below. It is lowered when this branch ends.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{IsSexChanged};
        // Corrections that could not be written keep the session as shown.
        if (CourseTV && (!fmSignalsView || fmSignalsView->SaveChanges(true))) {
            PVirtualNode seance = CourseTV->FocusedNode();
            // Clearing and then restoring the same node makes the focus handlers run again.
            // Refocusing the node alone would change nothing.
            CourseTV->SetFocusedNode(nullptr);
            CourseTV->SetFocusedNode(seance);
        }
    }
}

bool TfmMain::SavePatientChanges(PVirtualNode node, QString* error)
{
    // Returns true for a null node, a node that is not a participant and an unmodified card. There
    // is nothing to write in those cases.
    TPatientData* data =
        node ? dynamic_cast<TPatientData*>(PatientTV->GetNodeObject(node)) : nullptr;
    if (!data || !data->Modify)
        return true;
    // Cleared before writing; the catch block sets it again if the write fails.
    data->Modify = false;
    // A participant deleted meanwhile keeps no card.
    if (!Database || !Database->Patient->Find(data->ID))
        return true;
    TPatientDBObject& p = *Database->Patient;
    // A failing write keeps what was stored before it; the rest stays in memory until the next
    // Update.
    try {
        // Pending seance values go to the folder they belong to before it moves.
        Database->Seance->Update();
        // A new nickname moves the folder; the seance list, the seance set and
        // the results view follow it through DatabaseIDChanged.
        p.SetValue(QStringLiteral("Name"), ENickName->text());
        // Setting Name may rename the folder. The node's ID is therefore read back from the
        // record, for example when nickname A becomes B.
        data->ID = p.ID();
        p.SetValue(QStringLiteral("Surname"), ESurname->text());
        p.SetValue(QStringLiteral("Age"), EAge->text());
        p.SetValue(QStringLiteral("Address"), EAddress->text());
        p.SetValue(QStringLiteral("Phone"), EPhone->text());
        p.SetValue(QStringLiteral("Education"), EEducation->text());
        p.SetValue(QStringLiteral("Occupation"), EOccupation->text());
        p.SetValue(QStringLiteral("Job"), EJob->text());
        p.SetValue(QStringLiteral("Gender"), GetCurrentPatientSex());
        p.SetValue(QStringLiteral("Antro1"), EAntro1->text());
        p.SetValue(QStringLiteral("Antro2"), EAntro2->text());
        p.SetValue(QStringLiteral("Antro3_M"), EAntro3_M->text());
        p.SetValue(QStringLiteral("Antro3_W"), EAntro3_W->currentText());
        p.SetValue(QStringLiteral("Antro4"), EAntro4->text());
        p.SetValue(QStringLiteral("Antro5"), EAntro5->text());
        p.SetValue(QStringLiteral("PatientEMail"), SyncPanel->EPatientEMail->text());
        p.SetValue(QStringLiteral("DoctorEMail"), SyncPanel->EDoctorEMail->text());
        // Update writes all the values set above in one go. An exception from it or from any
        // SetValue lands in the catch.
        p.Update();
    } catch (const std::exception& e) {
        // The fields keep what was typed and the card stays edited, so the
        // next save tries again; the old record on disk is whole.
        data->Modify = true;
        // A caller that passes error gets the text and reports it itself. Otherwise a message box
        // is shown here.
        if (error)
            *error = QString::fromUtf8(e.what());
        else
            ShowMessage(
                MsgKind::Error, QString(),
                SafeFormat(GetLangText(QStringLiteral("mf.err.savecard"),
                                       QStringLiteral(
                                           "Не удалось сохранить карточку участника:\r\n%s")),
                           QString::fromUtf8(e.what())),
                mbOK, this);
        return false;
    }
    return true;
}

bool TfmMain::IsPatientListShown() const
{
    return fcTV && fcTV->CurrentForm() == fmPatientTV;
}

void TfmMain::ActPatientAddExecute()
{
    // The new participant takes the card and empties the results: what could
    // not be written stays on screen instead.
    if (!SaveChanges(true))
        return;
    // Add also leaves the cursor on the new record, which ReadPatientRecord reads next.
    if (!Database || !Database->Patient->Add(TextNewPatient)) {
        ShowMessage(MsgKind::Error, QString(),
                    GetLangText(QStringLiteral("mf.err.addpatient"),
                                QStringLiteral("Не удалось создать папку участника.")),
                    mbOK, this);
        return;
    }
    TPatientData data;
    ReadPatientRecord(data, Database);
    PVirtualNode node = PatientTV->AddPatient(data);
    // Focusing the new node fills the card for it. The sort then places it by name.
    PatientTV->SetFocusedNode(node);
    PatientTV->SortByName();
    // Shows the participant list. Nothing happens if it is already shown.
    SetPatientObservationView(true, true);
}

void TfmMain::ReportDeleteFailure(const char* key, const QString& def, const QString& id)
{
    MessageRequest r;
    r.kind = MsgKind::Error;
    // The localized text under key, or def, gets the id put into its %s.
    r.text = SafeFormat(GetLangText(QLatin1String(key), def), id);
    r.buttons = mbOK;
    r.owner = this;
    MessageBoxes().Show(r);
}

void TfmMain::ActPatientDelExecute()
{
    PVirtualNode node = PatientTV->GetPatientNode(PatientTV->FocusedNode());
    if (!node)
        return;
    const QString question = SafeFormat(TextDeletePatient, PatientTV->GetNodeCaption(node));
    // The confirmation box is placed beside the node's caption.
    if (!ConfirmNearNode(question, PatientTV, node))
        return;
    // The results view lets go of the participant's files and keeps no
    // corrections to save into a folder about to vanish.
    if (fmSignalsView && fmSignalsView->ShownSessionID().startsWith(
                             PatientTV->GetPatientData(node)->ID, Qt::CaseInsensitive))
        fmSignalsView->SetSessionID(QString());
    SetPatientObservationView(true, true);
    // The neighbour is chosen while the node still exists. Next sibling first, then the previous
    // one, or null for a lone participant.
    PVirtualNode next = PatientTV->GetNextSibling(node);
    if (!next)
        next = PatientTV->GetPreviousSibling(node);
    const QString id = PatientTV->GetPatientData(node)->ID;
    // A participant no longer in the table is left listed and nothing is reported.
    if (!Database || !Database->Patient->Find(id))
        return;
    if (!Database->Patient->Delete()) {
        // What is left stays listed, so the list matches the disk.
        ReportDeleteFailure("mf.err.delpatient",
                            QStringLiteral("Не удалось полностью удалить папку участника:\r\n%s"),
                            id);
        return;
    }
    // Notes held for its seances went with it, as the user asked.
    DropNotesUnder(id);
    // The node leaves the list only after the disk deletion succeeded. Focusing a null next clears
    // the focus.
    PatientTV->DeleteNode(node);
    PatientTV->SetFocusedNode(next);
}

void TfmMain::ActPatientFindExecute()
{
    if (!fmFind)
        return;
    // The find window is modeless: it is shown and brought to the front without blocking.
    fmFind->show();
    fmFind->raise();
    fmFind->activateWindow();
}

void TfmMain::ActPatientInfoExecute()
{
    if (!fmAboutPatient)
        return;
    // Result 1 shows the general info panel and 2 hides it. Any other result keeps it as it is.
    switch (fmAboutPatient->Execute()) {
    case 1:
        SetVisiblePatientInfo(true);
        break;
    case 2:
        SetVisiblePatientInfo(false);
        break;
    default:
        break;
    }
}

void TfmMain::SetVisiblePatientInfo(bool v)
{
    PPatientgeneralInfo->setVisible(v);
}

void TfmMain::SetPatientObservationView(bool patient, bool isRefresh)
{
    // Switching to the view already shown does nothing.
    if (patient == IsPatientListShown())
        return;
    if (!patient) {
        // The seance list is filled for the focused participant before it slides in.
        FillCourse();
        fmCourseTV->lblPatientName->setText(ENickName->text());
        // Lets the filled list paint before the slide starts; user input waits.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        fcTV->ShowForm(fmCourseTV, ftMoveLeft, 500);
        sbPatientView->setIcon(MakeToolIcon(tiShowPatients));
        sbPatientView->setToolTip(TextShowPatients);
        PPatientCaption->setText(TextCourseCaption);
        CourseTV->setFocus();
        // Only a refresh focuses the first seance. ActSeanceAddExecute passes false because it
        // focuses its own new seance.
        if (isRefresh)
            CourseTV->SetFocusedNode(CourseTV->GetFirst());
    } else {
        fcTV->ShowForm(fmPatientTV, ftMoveRight, 500);
        sbPatientView->setToolTip(TextShowCourse);
        sbPatientView->setIcon(MakeToolIcon(tiShowCourse));
        PPatientCaption->setText(TextPatientsCaption);
        // Back on the participant list, the seance list is emptied and tied to no participant.
        CourseTV->Clear();
        CourseTV->PatientNode = nullptr;
    }
}

void TfmMain::sbPatientViewClick()
{
    if (sbPatientView->isHidden())
        return;
    // Leaving the seance list empties the results view: corrections that could
    // not be written keep it. Notes and the card stay with their seance and
    // participant, which the switch does not leave.
    if (fmSignalsView && !fmSignalsView->SaveChanges(true))
        return;
    if (fmSignalsView)
        fmSignalsView->StopAtlasTimer();
    // Its result is not checked: the view switches even if the card could not be written.
    SaveChanges(true);
    SetPatientObservationView(!IsPatientListShown(), true);
}

bool TfmMain::PatientKeyDown(QWidget* sender, int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    QWidget* const ring[] = {ENickName, ESurname,   EAge,        EAddress,
                             EPhone,    EEducation, EOccupation, EJob};
    constexpr int n = int(std::size(ring));
    // The loop starts at 1, so ENickName is left to ENickNameKeyDown. Up on EAge (2) goes to
    // ESurname (1). Down on EJob (7) wraps to ENickName, index 8 % 8 = 0.
    for (int i = 1; i < n; ++i) {
        if (ring[i] != sender)
            continue;
        QWidget* to = key == Qt::Key_Up ? ring[i - 1] : ring[(i + 1) % n];
        to->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool TfmMain::ENickNameKeyDown(int key)
{
    // With the general info panel hidden, the key is not consumed and goes on to the nickname
    // field.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || PPatientgeneralInfo->isHidden())
        return false;
    (key == Qt::Key_Up ? EJob : ESurname)->setFocus(Qt::TabFocusReason);
    return true;
}

void TfmMain::LabelPatientNameClick(QLabel* sender)
{
    // A label with no buddy is ignored.
    if (QWidget* field = sender->buddy())
        field->setFocus(Qt::MouseFocusReason);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The nickname field is checked first because the ring skips it.
        if (watched == ENickName)
            return ENickNameKeyDown(key) || QMainWindow::eventFilter(watched, event);
        if (auto* w = qobject_cast<QLineEdit*>(watched); w && PatientKeyDown(w, key))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (auto* l = qobject_cast<QLabel*>(watched)) {
            LabelPatientNameClick(l);
            // The press is not consumed, so the label still receives it.
            return false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

PVirtualNode TfmMain::AddRemotePatient()
{
    // Its result is ignored: a card that could not be written does not stop the remote
    // participant.
    SaveChanges(true);
    // Returns null when there is no database or no record could be created.
    if (!Database || !Database->Patient->Add(QStringLiteral("REMOTE")))
        return nullptr;
    TPatientData data;
    ReadPatientRecord(data, Database);
    PVirtualNode node = PatientTV->AddPatient(data);
    PatientTV->SetFocusedNode(node);
    PatientTV->SortByName();
    return node;
}

PVirtualNode TfmMain::AddRemoteSeance()
{
    PVirtualNode patient = PatientTV->GetPatientNode(PatientTV->FocusedNode());
    if (!patient)
        return nullptr;
    TSeanceData data;
    data.Date =
        FormatDateTimeText(QStringLiteral("dd-mm-yyyy hh:nn"), QDateTime::currentDateTime());
    // The new seance is created under the focused participant and stamped with the current time.
    if (!CreateSeanceRecord(PatientTV->GetPatientData(patient)->ID, data))
        return nullptr;
    // The seance tree must exist before the node is added.
    EnsureCourseBuilt();
    PVirtualNode node = CourseTV->AddSeance(data);
    CourseTV->SortByDate();
    return node;
}

void TfmMain::tbPatientAddFromTextClick()
{
    if (!fmTextInput || fmTextInput->exec() != QDialog::Accepted)
        return;
    const QStringList lines = SplitPastedLines(fmTextInput->sMemo1->toPlainText());

    PVirtualNode node = nullptr;
    // Only top-level siblings are searched, by caption. The first one captioned "REMOTE" is
    // reused.
    for (PVirtualNode n = PatientTV->GetFirst(); n && !node; n = PatientTV->GetNextSibling(n))
        if (PatientTV->GetNodeCaption(n) == u"REMOTE")
            node = n;
    if (!node)
        node = AddRemotePatient();
    if (!node)
        return;
    PatientTV->SetFocusedNode(node);
    PatientTV->InvalidateNode(node);

    {
        // Keeps PatientInfoChange from taking the radio clicks as a sex change, which would reload
        // the seance.
        SetPatientInfo = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{SetPatientInfo};
        // Only exactly "M" or "W" checks a button; any other value leaves both clear.
        const QString sex = InfoGetValue(lines, QStringLiteral("SEX"));
        sRadioButton1->setAutoExclusive(false);
        sRadioButton2->setAutoExclusive(false);
        sRadioButton1->setChecked(sex == u"M");
        sRadioButton2->setChecked(sex == u"W");
        sRadioButton1->setAutoExclusive(true);
        sRadioButton2->setAutoExclusive(true);
    }
    EAge->setText(InfoGetValue(lines, QStringLiteral("Age")));
    // Setting the same text again is no change; the card still counts as edited.
    if (TPatientData* d = PatientTV->GetPatientData(node))
        d->Modify = true;

    // Lists the remote participant's seances. The first one takes the text, and a new seance is
    // made only when the list is empty.
    FillCourse();
    PVirtualNode seance = CourseTV->GetFirst();
    if (!seance)
        seance = AddRemoteSeance();
    if (!seance)
        return;
    const QString seanceID = CourseTV->GetSeanceData(seance)->ID;
    // The legacy plain-text record, read back in the system's code page.
    QString error;
    // A failed write is reported, but the seance is still opened.
    if (!WriteWholeFile(seanceID + QStringLiteral("Info.txt"),
                        ToCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
                        &error))
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(GetLangText(QStringLiteral("mf.err.savefile"),
                                           QStringLiteral("Не удалось записать файл:\r\n%s")),
                               error),
                    mbOK, this);

    // The list is built again, so the old node pointers are no longer used. The seance is found
    // again by its ID.
    FillCourse();
    SetPatientObservationView(false, true);
    // Clearing first makes the focus handlers run even when the same seance ends up focused.
    CourseTV->SetFocusedNode(nullptr);
    for (PVirtualNode s = CourseTV->GetFirst(); s; s = CourseTV->GetNextSibling(s))
        if (CourseTV->GetSeanceData(s)->ID == seanceID) {
            CourseTV->SetFocusedNode(s);
            break;
        }
    CourseTV->viewport()->update();
}

} // namespace pulvex

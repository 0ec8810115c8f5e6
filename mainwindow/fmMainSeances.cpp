// The seance list of the main window and the road of a recording.
#include "mainwindow/fmMain.h"

#include "acquisition/devices/DeviceBase.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "platform/gui/TabVisibility.h"
#include "shell/Database.h"
#include "shell/Paths.h"
#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/Icons.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "shell/options/SeanceRules.h"
#include "mainwindow/SeanceWindows.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <utility>

namespace pulvex {

namespace {
enum TSeanceKind { skMonitoring = 1, skTraining = 2, skGame = 3 };

bool FolderExists(const QString& id)
{
    return !id.isEmpty() && QFileInfo(id).isDir();
}
} // namespace

void TfmMain::FillCourse()
{
    EnsureCourseBuilt();
    CourseTV->Clear();
    CourseTV->PatientNode = PatientTV->FocusedNode();
    PVirtualNode patient = PatientTV->GetPatientNode(CourseTV->PatientNode);
    // Without a participant the seance set would list the participants themselves.
    if (!Database || !patient)
        return;
    TSeanceDBObject& seances = *Database->Seance;
    seances.SetParentID(PatientTV->GetPatientData(patient)->ID);
    QList<TSeanceData> read;
    for (bool ok = seances.First(); ok && !seances.ReadEOF(); ok = seances.Next()) {
        read.append(TSeanceData());
        ReadSeanceRecord(read.last(), &seances);
    }
    // Completing a record moves the shared cursor, so it waits for the listing.
    for (TSeanceData& data : read) {
        if (data.Status.isEmpty())
            CompletePendingSeance(data, Database);
        CourseTV->AddSeance(data);
    }
    CourseTV->SortByDate();
}

// Records left without the outcome of their recording by a full disk are
// completed at every save of the list.
void TfmMain::CompletePendingSeances()
{
    if (!Database || !CourseTV)
        return;
    for (PVirtualNode n = CourseTV->GetFirst(); n; n = CourseTV->GetNextSibling(n)) {
        TSeanceData* data = CourseTV->GetSeanceData(n);
        if (data && data->Status.isEmpty() && CompletePendingSeance(*data, Database))
            CourseTV->InvalidateNode(n);
    }
}

void TfmMain::ActSeanceAddExecute()
{
    PVirtualNode patient = PatientTV->GetPatientNode(PatientTV->FocusedNode());
    if (!patient) {
        ShowMessage(MsgKind::Warning, QString(),
                    GetLangText(QStringLiteral("mf.msg20"),
                                QStringLiteral("Укажите, пожалуйста, участника тестирования")),
                    mbOK, this);
        return;
    }
    // The new seance empties the results view: corrections that could not be
    // written keep their session on show instead.
    if (fmSignalsView && !fmSignalsView->SaveChanges(true))
        return;
    if constexpr (!SkipSeanceChecks) {
        if (GetCurrentPatientSex().isEmpty()) {
            ShowMessage(
                MsgKind::Warning, QString(),
                GetLangText(QStringLiteral("mf.msg17"), QStringLiteral("Пожалуйста, укажите пол.")),
                mbCancel, this);
            return;
        }
        const QString list = AnthropometryCheck({EAntro1->text(), EAntro2->text(), EAntro4->text(),
                                                 EAntro3_M->text(), EAntro3_W->currentText(),
                                                 EAntro5->text(), GetCurrentPatientSex()});
        const QString advice = QStringLiteral(
            "Чтобы получить наиболее достоверные результаты,\r\nмы рекомендуем ввести правильные "
            "значения антропометрических\r\nданных в закладке \"Информация\":\r\n%s\r\n\r\nНачать "
            "новое обследование?");
        if (!list.isEmpty() &&
            ShowMessage(MsgKind::Confirmation, QString(),
                        SafeFormat(GetLangText(QStringLiteral("mf.msg18"), advice), list),
                        mbYes | mbNo, this) != mbYes)
            return;
        if (ShowMessage(MsgKind::Confirmation, QString(),
                        GetLangText(QStringLiteral("mf.msg19"),
                                    QStringLiteral("Начать новое обследование?")),
                        mbYes | mbNo, this) != mbYes)
            return;
    }
    SetPatientObservationView(false, false);
    PVirtualNode node = AddSeanceRecord();
    if (!node) {
        ShowMessage(MsgKind::Error, QString(),
                    GetLangText(QStringLiteral("mf.err.addseance"),
                                QStringLiteral("Не удалось создать папку обследования.")),
                    mbOK, this);
        return;
    }
    SeanceStartTime = QDateTime::currentDateTime();
    const int kind = SeanceWindows ? SeanceWindows->ChooseSeanceKind() : 0;
    bool recorded = false;
    switch (kind) {
    case skMonitoring:
        recorded = RunMonitoringSeance(node);
        break;
    case skTraining:
        recorded = RunTrainingSeance(node);
        break;
    case skGame:
        recorded = RunGameSeance(node);
        break;
    default:
        break;
    }
    if (recorded)
        return;
    const QString id = CourseTV->GetSeanceData(node)->ID;
    if (DeleteSeanceRecord(id)) {
        PVirtualNode next = CourseTV->GetNextSibling(node);
        CourseTV->SetFocusedNode(next ? next : CourseTV->GetPreviousSibling(node));
        CourseTV->DeleteNode(node);
    } else {
        DeleteFailedSeanceNode(node);
    }
}

// A seance that could not be deleted: while something of it is on disk it stays
// listed and the user is told; a seance whose folder is gone leaves the list.
void TfmMain::DeleteFailedSeanceNode(PVirtualNode node)
{
    const QString id = CourseTV->GetSeanceData(node)->ID;
    if (FolderExists(id)) {
        ReportDeleteFailure(
            "mf.err.delseance",
            QStringLiteral("Не удалось полностью удалить папку обследования:\r\n%s"), id);
        return;
    }
    const bool focused = CourseTV->FocusedNode() == node;
    PVirtualNode next = CourseTV->GetNextSibling(node);
    if (!next)
        next = CourseTV->GetPreviousSibling(node);
    CourseTV->DeleteNode(node);
    if (focused)
        CourseTV->SetFocusedNode(next);
}

PVirtualNode TfmMain::AddSeanceRecord()
{
    EnsureCourseBuilt();
    CourseTV->SetFocusedNode(nullptr);
    TSeanceData data;
    data.DataType = 0;
    data.Date = SeanceDateText(QDateTime::currentDateTime());
    // The participant whose seances the list shows; the shared seance set may
    // have been moved elsewhere since the list was filled.
    PVirtualNode patient = PatientTV->GetPatientNode(CourseTV->PatientNode);
    const QString parent = patient ? PatientTV->GetPatientData(patient)->ID
                                   : (Database ? Database->Seance->ParentID() : QString());
    if (!Database || parent.isEmpty() || !CreateSeanceRecord(parent, data, Database->Seance.get()))
        return nullptr;
    PVirtualNode node = CourseTV->AddSeance(data);
    CourseTV->SortByDate();
    return node;
}

bool TfmMain::RunMonitoringSeance(PVirtualNode node)
{
    return RunSeance(node, skMonitoring);
}

bool TfmMain::RunTrainingSeance(PVirtualNode node)
{
    return RunSeance(node, skTraining);
}

bool TfmMain::RunGameSeance(PVirtualNode node)
{
    return RunSeance(node, skGame);
}

bool TfmMain::RunSeance(PVirtualNode node, int kind)
{
    TSeanceData* data = CourseTV->GetSeanceData(node);
    if (!data || !Database)
        return false;
    // A session window may run for an hour and the program may not come back
    // from it: what was typed into the card reaches the disk first. A new
    // nickname moves the folders, and the seance's identifier follows.
    SavePatientChanges(PatientTV->GetPatientNode(CourseTV->PatientNode));
    const QString id = data->ID;
    TSeanceDBObject& seances = *Database->Seance;
    seances.SetParentID(Database->GetParentIDFromID(id));
    if (!seances.Find(id)) {
        const QString def = kind == skMonitoring ? QStringLiteral("Не найдены данные: \r\n%s")
                                                 : QStringLiteral("Не найдены данные:\r\n%s");
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(GetLangText(QStringLiteral("mf.msg22"), def), id), mbCancel, this);
        return false;
    }
    // Without session windows nothing can be recorded. Without a results view
    // there is no file to release, so the recording goes on.
    if (!SeanceWindows)
        return false;
    QString time, baseTime;
    float level = 0;
    if (DeviceKind == dtECG || DeviceKind == dtPPG) {
        if (kind == skMonitoring && !SeanceWindows->AskMonitoringParameters(time))
            return false;
        if (kind == skTraining && !SeanceWindows->AskTrainingParameters(time, baseTime, level))
            return false;
    }
    if (seances.GetValue(QStringLiteral("Status")) == u"2")
        return false;
    if (fmSignalsView)
        fmSignalsView->SetSessionID(QString());
    // The kind is on disk before anything is recorded, so a seance cut off by a
    // crash reopens as what it was.
    const int dataType = kind - 1;
    seances.SetValue(QStringLiteral("DataType"), QString::number(dataType));
    try {
        seances.Update();
    } catch (const std::exception& e) {
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(GetLangText(QStringLiteral("mf.err.savefile"),
                                           QStringLiteral("Не удалось записать файл:\r\n%s")),
                               QString::fromUtf8(e.what())),
                    mbOK, this);
        return false;
    }
    data->DataType = dataType;

    bool recorded = false;
    switch (kind) {
    case skMonitoring:
        recorded = SeanceWindows->ExecuteMonitoring(id, time);
        break;
    case skTraining:
        recorded = SeanceWindows->ExecuteTraining(id, time, baseTime, level);
        break;
    case skGame:
        recorded = SeanceWindows->ExecuteGame(id, ENickName->text());
        break;
    default:
        break;
    }
    if (!recorded)
        return false;

    QString error;
    if (StoreRecordedSeance(id, dataType, SeanceStartTime, &error, Database)) {
        data->Status = QStringLiteral("1");
    } else if (!error.isEmpty()) {
        // What was recorded is whole on disk; only its record waits for room.
        ShowMessage(
            MsgKind::Error, QString(),
            SafeFormat(GetLangText(QStringLiteral("mf.err.seancepending"),
                                   QStringLiteral("Обследование записано, но сведения о нём "
                                                  "не удалось сохранить:\r\n%s\r\nОни "
                                                  "будут сохранены, как только на диске "
                                                  "появится место.")),
                       error),
            mbOK, this);
    }
    data->Date = SeanceDateText(SeanceStartTime);
    data->DataType = dataType;
    CourseTV->InvalidateNode(node);
    CourseTV->SetFocusedNode(nullptr);
    CourseTV->SetFocusedNode(node);
    return true;
}

void TfmMain::ActSeanceDelExecute()
{
    PVirtualNode node = CourseTV ? CourseTV->FocusedNode() : nullptr;
    if (!node)
        return;
    if (!ConfirmNearNode(
            GetLangText(QStringLiteral("mf.msg21"), QStringLiteral("Удалить обследование?")),
            CourseTV, node))
        return;
    const QString id = CourseTV->GetSeanceData(node)->ID;
    // The results view lets go of the seance's files and keeps nothing to save
    // into a folder that is about to vanish.
    if (fmSignalsView)
        fmSignalsView->SetSessionID(QString());
    if (DeleteSeanceRecord(id)) {
        PVirtualNode next = CourseTV->GetNextSibling(node);
        CourseTV->SetFocusedNode(next ? next : CourseTV->GetPreviousSibling(node));
        CourseTV->DeleteNode(node);
        return;
    }
    DeleteFailedSeanceNode(node);
    if (CourseTV->FocusedNode())
        bSes0RRClick(bSesRR[0]);
}

bool TfmMain::ConfirmNearNode(const QString& text, TFennickTV* tree, PVirtualNode node)
{
    MessageRequest r;
    r.kind = MsgKind::Confirmation;
    r.text = text;
    r.buttons = mbYes | mbNo;
    r.owner = this;
    const QModelIndex index = tree->Model()->IndexOf(node);
    if (index.isValid()) {
        const QRect cell = tree->visualRect(index);
        int x = cell.left() + TFennickTV::TextMargin;
        if (!tree->ImageAt(tree->NodeImageIndex(node)).isNull())
            x += 24 + TFennickTV::TextMargin;
        x += QFontMetrics(tree->font()).horizontalAdvance(tree->NodeText(node));
        const QRect client = tree->viewport()->rect();
        const QScreen* screen = tree->screen() ? tree->screen() : QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
        r.position = NearNodeBoxPosition(QPoint(x, cell.bottom()), client,
                                         tree->viewport()->mapToGlobal(QPoint(0, 0)), screenSize);
    }
    return MessageBoxes().Show(r) == mbYes;
}

void TfmMain::bSes0RRClick(QPushButton* sender)
{
    // Corrections that could not be written keep their session on show.
    if (fmSignalsView && !fmSignalsView->SaveChanges(true))
        return;
    TSeanceData* data = FocusedSeance();
    tsResultsRRTag = 1;
    for (QPushButton* b : bSesRR) {
        QFont f = b->font();
        f.setBold(b == sender);
        f.setPointSize(b == sender ? 18 : 12);
        b->setFont(f);
    }
    const int tag = sender ? sender->property("Tag").toInt() : 0;
    const QString prefix = SessionPrefix(tag);
    if (!data) {
        if (fmSignalsView)
            fmSignalsView->SetSessionID(QString());
        return;
    }
    const QList<QIcon> images = MakeSessionImages();
    for (int i = 0; i < 6; ++i) {
        const int image = SessionButtonImage(data->DataType, i);
        bSesRR[i]->setProperty("ImageIndex", image);
        bSesRR[i]->setIcon(images.value(image - 14));
    }
    bSesRR[0]->setEnabled(QFileInfo::exists(data->ID + QStringLiteral("RR.bfd")));
    // Hidden buttons leave the column, so each shown one sits below the last shown.
    for (int i = 1; i < 6; ++i)
        bSesRR[i]->setVisible(
            QFileInfo::exists(data->ID + SessionPrefix(i) + QStringLiteral("RR.bfd")));
    if (fmSignalsView) {
        fmSignalsView->SetSessionView(data->ID + prefix);
        fmSignalsView->SetSessionID(data->ID + prefix);
    }
}

void TfmMain::bSesDynamicsRRClick()
{
    const TSeanceData* data = FocusedSeance();
    if (!data)
        return;
    if (const TDynamicsReport& report = InstalledDynamicsReport())
        report(data->ID);
}

void TfmMain::CourseTVFocusChanging(PVirtualNode oldNode, PVirtualNode)
{
    if (FSeanceReturning)
        return;
    // Notes are emptied only when the seance is really left.
    const bool view = !fmSignalsView || fmSignalsView->SaveChanges(true);
    const bool notes = SaveRVEChanges(oldNode, view);
    if (!view || !notes)
        FSeanceHeldNode = oldNode;
    CompletePendingSeances();
}

void TfmMain::CourseTVFocusChanged(PVirtualNode node)
{
    // Notes or corrections that could not be written keep their seance focused
    // and on screen: the view keeps the session it shows, the editor its text.
    if (PVirtualNode held = std::exchange(FSeanceHeldNode, nullptr); held && node && held != node) {
        FSeanceReturning = true;
        CourseTV->SetFocusedNode(held);
        FSeanceReturning = false;
        return;
    }
    if (FSeanceReturning)
        return;
    TSeanceData* data = CourseTV->GetSeanceData(node);
    if (data && data->Status.isEmpty() && CompletePendingSeance(*data, Database))
        CourseTV->InvalidateNode(node);
    bSes0RRClick(bSesRR[0]);
    LoadConclusion(node);
}

// A click on the seance already focused changes no focus; a seance whose record
// waited for room is completed by it all the same.
void TfmMain::CourseTVNodeClick(PVirtualNode node)
{
    if (!node || node != CourseTV->FocusedNode())
        return;
    TSeanceData* data = CourseTV->GetSeanceData(node);
    if (!data || !IsSeancePending(*data))
        return;
    QString error;
    if (!CompletePendingSeance(*data, Database, &error)) {
        // The click is not lost in silence: the record still waits, and why.
        ShowMessage(MsgKind::Warning, QString(),
                    SafeFormat(GetLangText(QStringLiteral("mf.msg.pendingseance"),
                                           QStringLiteral("Запись обследования ещё не "
                                                          "завершена: её не удалось записать "
                                                          "в базу:\r\n%s\r\n\r\nОна будет "
                                                          "завершена, когда обследование "
                                                          "выберут, а запись станет "
                                                          "возможной.")),
                               error.isEmpty() ? QDir::toNativeSeparators(data->ID) : error),
                    mbOK, this);
        return;
    }
    CourseTV->InvalidateNode(node);
    bSes0RRClick(bSesRR[0]);
}

void TfmMain::ActionList1Update()
{
    if (!PatientTV || !fcTV)
        return;
    sbPatientView->setVisible(PatientTV->TopLevelCount() > 0 && PatientTV->FocusedNode());
    const bool courseShown = fcTV->CurrentForm() == fmCourseTV;
    SetTabShown(PageControl1, tsSyncPanel, courseShown);
    const TSeanceData* seance = FocusedSeance();
    const bool results = courseShown && seance && seance->Status == u"1";
    SetTabShown(PageControl1, tsResultsRR, results);
    if (results && tsResultsRRTag == 1) {
        PageControl1->setCurrentWidget(tsResultsRR);
        tsResultsRRTag = 0;
    }
}

void TfmMain::DatabaseIDChanged(TDBObject* dbObject, const QString& oldID, const QString& newID)
{
    if (!Database || dbObject != Database->Patient.get())
        return;
    const auto follow = [&](QString& id) {
        if (id.startsWith(oldID, Qt::CaseInsensitive))
            id = newID + id.mid(oldID.size());
    };
    for (PVirtualNode n = PatientTV->GetFirst(); n; n = PatientTV->GetNextSibling(n))
        follow(PatientTV->GetNodeObject(n)->ID);
    if (CourseTV)
        for (PVirtualNode n = CourseTV->GetFirst(); n; n = CourseTV->GetNextSibling(n))
            follow(CourseTV->GetNodeObject(n)->ID);
    follow(FNotesSeance);
    QHash<QString, THeldNotes> unsaved;
    for (auto it = FUnsavedNotes.cbegin(); it != FUnsavedNotes.cend(); ++it) {
        QString id = it.key();
        follow(id);
        unsaved.insert(id, it.value());
    }
    FUnsavedNotes = std::move(unsaved);
    TSeanceDBObject& seances = *Database->Seance;
    QString parent = seances.ParentID();
    if (parent.startsWith(oldID, Qt::CaseInsensitive)) {
        QString current = seances.ID();
        follow(parent);
        follow(current);
        seances.SetParentID(parent);
        if (!current.isEmpty())
            seances.Find(current);
    }
    if (fmSignalsView)
        fmSignalsView->FollowIDChange(oldID, newID);
}

} // namespace pulvex

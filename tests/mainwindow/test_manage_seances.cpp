/*
 * Tests of the main window's seance commands, run on a test fixture whose scripted session windows
 * (sessions), recorded message boxes (boxes) and results view (results) stand in for the real
 * dialogs. Each test opens the window and selects a participant or course. It then triggers
 * ActSeanceAdd or ActSeanceDel and checks the record values read back with RecordValue, the
 * folders on disk and the nodes of the course tree. The sessions fields Kind, ParametersOK,
 * Records, SessionFiles, StartTime and AtOpen steer what the next add records, so they are set
 * before the action is triggered. Answers given with QueueAnswer are consumed by the following
 * confirmations in order.
 */
#include "ManageFixture.h"
#include "common/FullDisk.h"

#include <cerrno>
#include <cstring>

#include "platform/core/RtlText.h"
#include "shell/options/SeanceRules.h"
#include "mainwindow/TreeRules.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace pulvex;
using namespace pulvex::fixtures;

namespace {
// Gives the results tab's position in PageControl1, which isTabVisible needs; the tab keeps its
// index while hidden.
int ResultsIndex(TfmMain& w)
{
    return w.PageControl1->indexOf(w.tsResultsRR);
}
} // namespace

TEST_F(ManageWindow, AddSeanceWithoutAParticipantWarnsAndCreatesNothing)
{
    Open();
    // With no focused participant the add has no one to record for, which is the case that must
    // warn.
    window->PatientTV->SetFocusedNode(nullptr);
    const QStringList before = PatientFolders();
    window->ActSeanceAdd->trigger();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
    EXPECT_EQ(boxes.requests[0].text, "Укажите, пожалуйста, участника тестирования");
    // An empty call log shows the add stopped before even asking for the seance kind.
    EXPECT_TRUE(sessions.Calls.isEmpty());
    EXPECT_EQ(PatientFolders(), before);
}

TEST_F(ManageWindow, SeanceThatRecordsNothingIsRemovedWithItsFolder)
{
    Open();
    FocusPatient("Орлова М.");
    const QString patient = PatientID("Орлова М.");
    const QStringList before = SubFolders(patient);
    // kind is what the type dialog returns (0 when it is closed), parametersOK answers the
    // parameter dialog, and calls is the exact order of windows expected.
    struct Case {
        int kind;
        bool parametersOK;
        QStringList calls;
    };
    const Case cases[] = {
        {0, true, {"type"}},                                          // type dialog closed
        {2, false, {"type", "training parameters"}},                  // parameters cancelled
        {2, true, {"type", "training parameters", "training 02:00"}}, // nothing recorded
        {1, true, {"type", "monitoring parameters", "monitoring 05:00"}},
    };
    for (const Case& c : cases) {
        // Cleared each round so the comparison covers only this trigger's windows.
        sessions.Calls.clear();
        sessions.Kind = c.kind;
        sessions.ParametersOK = c.parametersOK;
        // Nothing is recorded, so the folder made for the seance must be removed again and the
        // folder list must match the snapshot.
        sessions.Records = false;
        window->ActSeanceAdd->trigger();
        EXPECT_EQ(sessions.Calls, c.calls);
        EXPECT_EQ(SubFolders(patient), before) << c.kind;
        // One course node per seance folder: the tree must not keep a node for the removed seance.
        EXPECT_EQ(Seances().size(), before.size());
        EXPECT_FALSE(window->IsPatientListShown()); // the seance list stays
    }
    EXPECT_TRUE(boxes.requests.isEmpty());
}

TEST_F(ManageWindow, RecordedSeanceStoresItsKindStartAndStatus)
{
    Open();
    OpenCourse("Белов И.");
    const QString patient = PatientID("Белов И.");
    struct Case {
        int kind;
        const char* dataType;
        int image;
    };
    // Kind 1, 2 and 3 give DataType "0", "1" and "2" (kind minus one) and first session button
    // images 15, 16 and 14; e.g. kind 2 stores "1" and shows image 16.
    const Case cases[] = {{1, "0", 15}, {2, "1", 16}, {3, "2", 14}};
    int n = 0;
    for (const Case& c : cases) {
        sessions.Kind = c.kind;
        sessions.Records = true;
        sessions.SessionFiles = {"RR.bfd", "2_RR.bfd"};
        // The second grows by one each round (05, 06, 07), so the three start times differ while
        // sharing the minute checked after the reopen.
        sessions.StartTime = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5 + n++));
        window->ActSeanceAdd->trigger();
        PVirtualNode node = window->CourseTV->FocusedNode();
        ASSERT_TRUE(node);
        const QString id = SeanceData(node)->ID;
        EXPECT_TRUE(id.startsWith(patient));
        EXPECT_EQ(RecordValue(id, "DataType"), c.dataType);
        EXPECT_EQ(RecordValue(id, "Date"), SeanceDateText(sessions.StartTime));
        EXPECT_EQ(RecordValue(id, "Status"), "1");
        EXPECT_EQ(SeanceData(node)->Status, "1");
        EXPECT_EQ(SeanceData(node)->DataType, c.kind - 1);
        // The results of the new seance are loaded and brought to the front.
        EXPECT_EQ(results->Session, id);
        // The tab's visibility is decided in this update, so it runs before the checks.
        window->ActionList1Update();
        EXPECT_TRUE(window->PageControl1->isTabVisible(ResultsIndex(*window)));
        EXPECT_EQ(window->PageControl1->currentWidget(), window->tsResultsRR);
        EXPECT_EQ(window->bSesRR[1]->property("ImageIndex").toInt(), c.image);
        EXPECT_TRUE(results->Log.contains("session ")); // released before recording
    }
    // The game asks no parameters and gets the nickname.
    EXPECT_EQ(sessions.Calls.last(), "game Белов И.");

    // Reopening reads everything back from disk, so order and status come from the stored records
    // rather than the nodes built in this session.
    Reopen();
    OpenCourse("Белов И.");
    // The participant's three existing seances plus the three just recorded.
    ASSERT_EQ(Seances().size(), 3 + 3);
    // Newest first; the three new ones share their minute.
    EXPECT_EQ(SeanceDateKey(SeanceData(Seances()[0])->Date),
              SeanceDateKey(SeanceDateText(sessions.StartTime)));
    EXPECT_EQ(SeanceData(Seances()[0])->Status, "1");
}

TEST_F(ManageWindow, ACrashDuringASeanceKeepsTheCardEditsAndTheSeanceKind)
{
    Open();
    OpenCourse("Белов И.");
    struct Case {
        int kind;
        const char* dataType;
        const char* nickName;
    };
    // A new nickname moves the participant's folder before the window opens.
    const Case cases[] = {{2, "1", "Белов И. П."}, {1, "0", "Белов И. П."}, {3, "2", "Белов"}};
    for (const Case& c : cases) {
        // A different surname each round, so each check sees the edit made just before that
        // trigger.
        const QString surname = QString("Белов %1").arg(c.kind);
        window->ESurname->setText(surname);
        window->ENickName->setText(c.nickName);
        sessions.Kind = c.kind;
        sessions.Records = true;
        QString seanceAtOpen, kindAtOpen, surnameAtOpen;
        // Runs while the seance window is open, reading only what is already on disk at that
        // moment, as a crash there would leave it.
        sessions.AtOpen = [&](const QString& id) {
            seanceAtOpen = id;
            kindAtOpen = RecordValue(id, "DataType");
            // A separate database handle finds the seance's parent card on disk, independent of
            // the window's own state.
            TDB db;
            db.Open(DBDir);
            surnameAtOpen = RecordValue(db.GetParentIDFromID(id), "Surname");
        };
        window->ActSeanceAdd->trigger();
        EXPECT_EQ(kindAtOpen, c.dataType) << c.kind;
        EXPECT_EQ(surnameAtOpen, surname) << c.kind;
        // The seance lies under the folder named for the new nickname, so the folder was moved
        // before the window opened.
        EXPECT_TRUE(seanceAtOpen.startsWith(PatientID(c.nickName))) << seanceAtOpen.toStdString();
        EXPECT_TRUE(QDir(seanceAtOpen).exists());
    }
    EXPECT_TRUE(boxes.requests.isEmpty());
}

// A recording that filled the disk: its record cannot be completed at once,
// and must be as soon as there is room again, however the program goes on.
TEST_F(ManageWindow, ASeanceRecordedOntoAFullDiskOpensOnceThereIsRoom)
{
    enum class Then { FocusAgain, Restart, RestartWhileFull, RestartStillFullThenClick };
    const Then cases[] = {Then::FocusAgain, Then::Restart, Then::RestartWhileFull,
                          Then::RestartStillFullThenClick};
    for (const Then then : cases) {
        SCOPED_TRACE(int(then));
        // A fresh full-disk mount each round, with the application directory and a small database
        // placed on it.
        test::FullDisk disk;
        PULVEX_MOUNT_FULL_DISK(disk);
        SetAppDir(disk.Path());
        MakeSmallDatabase(DBDir);
        Open();
        OpenCourse("Белов И.");
        const int before = Seances().size();
        sessions.Kind = 1;
        sessions.Records = true;
        // No files from the stub: AtOpen writes RR.bfd itself and then fills the disk, so the
        // signal exists but completing the record cannot be written.
        sessions.SessionFiles = {};
        sessions.StartTime = QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9));
        sessions.AtOpen = [&](const QString& id) {
            QFile rr(id + "RR.bfd");
            ASSERT_TRUE(rr.open(QIODevice::WriteOnly));
            rr.write(QByteArray(20000, 'r'));
            rr.close();
            disk.Fill();
        };
        boxes.requests.clear();
        window->ActSeanceAdd->trigger();
        // Cleared so later openings in this round neither write nor fill again.
        sessions.AtOpen = nullptr;
        ASSERT_EQ(Seances().size(), before + 1);
        PVirtualNode node = nullptr;
        // The pending seance is the one with an empty Status; the loop keeps the last such node.
        for (PVirtualNode n : Seances())
            if (SeanceData(n)->Status.isEmpty())
                node = n;
        ASSERT_TRUE(node);
        const QString id = SeanceData(node)->ID;
        EXPECT_TRUE(QFileInfo::exists(id + "RR.bfd")); // what was recorded stays
        EXPECT_EQ(RecordValue(id, "Status"), "");
        // Exactly one error for the failed completion; the count is checked again after the switch
        // to show that nothing more was reported.
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);

        // Every branch ends with the disk free and the window open on the course, so the checks
        // after the switch hold for all four.
        switch (then) {
        case Then::FocusAgain:
            disk.Free();
            window->CourseTV->SetFocusedNode(nullptr);
            window->CourseTV->SetFocusedNode(node);
            break;
        case Then::Restart:
            disk.Free();
            Reopen();
            OpenCourse("Белов И.");
            break;
        case Then::RestartWhileFull:
            // Closing by hand instead of Reopen lets the disk be freed between shutdown and the
            // next start, so completion must happen when the course opens.
            window->close();
            window.reset();
            FinalizeLanguage();
            disk.Free();
            Open();
            OpenCourse("Белов И.");
            break;
        case Then::RestartStillFullThenClick: {
            window->close();
            window.reset();
            FinalizeLanguage();
            // Here the disk is still full at start-up, so the record stays pending until a later
            // click.
            Open();
            OpenCourse("Белов И.");
            PVirtualNode pending = nullptr;
            for (PVirtualNode n : Seances())
                if (SeanceData(n)->ID == id)
                    pending = n;
            ASSERT_TRUE(pending);
            // Listed at the recording's start, not at its folder's making.
            EXPECT_EQ(SeanceData(pending)->Date, SeanceDateText(sessions.StartTime));
            window->CourseTV->SetFocusedNode(pending);
            EXPECT_TRUE(SeanceData(pending)->Status.isEmpty());
            EXPECT_EQ(RecordValue(id, "Status"), "");
            // The practitioner clicks the seance that is already selected: while
            // the disk is still full the click says why nothing happens.
            const QRect row =
                window->CourseTV->visualRect(window->CourseTV->Model()->IndexOf(pending));
            // Clicking the row of an already focused seance causes no focus change; the click
            // itself must retry and report the reason.
            QTest::mouseClick(window->CourseTV->viewport(), Qt::LeftButton, {}, row.center());
            ASSERT_EQ(boxes.requests.size(), 2);
            const MessageRequest told = boxes.requests.takeLast();
            EXPECT_EQ(told.kind, MsgKind::Warning);
            // The warning must carry the system's text for ENOSPC, decoded in the local 8-bit
            // encoding.
            EXPECT_TRUE(told.text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
                << told.text.toStdString();
            EXPECT_TRUE(SeanceData(pending)->Status.isEmpty());
            disk.Free();
            QTest::mouseClick(window->CourseTV->viewport(), Qt::LeftButton, {}, row.center());
            EXPECT_EQ(window->CourseTV->FocusedNode(), pending);
            EXPECT_EQ(RecordValue(id, "Status"), "1");
            EXPECT_EQ(SeanceData(pending)->Status, "1");
            window->ActionList1Update();
            EXPECT_TRUE(window->PageControl1->isTabVisible(ResultsIndex(*window)));
            break;
        }
        }
        // Kind 1 was recorded, so whichever way the round went the record must now read DataType
        // "0", Status "1" and the recording's start.
        EXPECT_EQ(RecordValue(id, "Status"), "1");
        EXPECT_EQ(RecordValue(id, "DataType"), "0");
        EXPECT_EQ(RecordValue(id, "Date"), SeanceDateText(sessions.StartTime));
        PVirtualNode shown = nullptr;
        for (PVirtualNode n : Seances())
            if (SeanceData(n)->ID == id)
                shown = n;
        ASSERT_TRUE(shown);
        EXPECT_EQ(SeanceData(shown)->Date, SeanceDateText(sessions.StartTime));
        // Focus is cleared first so that setting it fires a change even if the node was already
        // focused.
        window->CourseTV->SetFocusedNode(nullptr);
        window->CourseTV->SetFocusedNode(shown);
        window->ActionList1Update();
        EXPECT_TRUE(window->PageControl1->isTabVisible(ResultsIndex(*window)));
        EXPECT_EQ(results->Session, id);
        EXPECT_EQ(boxes.requests.size(), 1);
        // Only the info file and the recorded signal remain, hidden and system files included, so
        // the failed write left nothing behind.
        EXPECT_EQ(QDir(id).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList({"Info.txt", "RR.bfd"}));
        // The window is destroyed before the next round mounts a new disk.
        window.reset();
        FinalizeLanguage();
    }
}

namespace {
// Counts Paint events reaching the object it filters; returning false lets every event through
// unchanged.
struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a Paint event and 0 otherwise.
        Paints += e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

// The window's idle update runs ten times a second; at rest it changes nothing
// on screen, so nothing is painted again.
TEST_F(ManageWindow, TheIdleWindowDoesNotRepaintItsTabs)
{
    Open();
    OpenCourse("Белов И.");
    // value(0) yields a null node instead of failing when the list is empty.
    window->CourseTV->SetFocusedNode(Seances().value(0));
    Settle();
    ASSERT_TRUE(window->PageControl1->isTabVisible(ResultsIndex(*window)));
    PaintCounter counter;
    window->PageControl1->tabBar()->installEventFilter(&counter);
    // Any repaint scheduled by an update would be delivered by processEvents, so five quiet rounds
    // must paint nothing.
    for (int i = 0; i < 5; ++i) {
        window->ActionList1Update();
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.Paints, 0);
    // A change still reaches the screen.
    window->sbPatientView->click();
    Settle();
    EXPECT_FALSE(window->PageControl1->isTabVisible(ResultsIndex(*window)));
    EXPECT_GT(counter.Paints, 0);
}

TEST_F(ManageWindow, SessionButtonsFollowTheFilesOfTheFocusedSeance)
{
    Open();
    OpenCourse("Белов И.");
    PVirtualNode node = Seances()[0];
    const QString id = SeanceData(node)->ID;
    // Changed only in the node, to steer which images the session buttons show.
    SeanceData(node)->DataType = 1;
    // Files for sessions 1, 2 and 4: buttons 0, 1 and 3 show, as the shown array expects; button 3
    // maps to the "4_" prefix used below.
    for (const char* f : {"RR.bfd", "2_RR.bfd", "4_RR.bfd"})
        QFile(id + f).open(QIODevice::WriteOnly);
    window->CourseTV->SetFocusedNode(nullptr);
    window->CourseTV->SetFocusedNode(node);
    window->ActionList1Update();
    QApplication::processEvents();
    QPushButton* const* b = window->bSesRR;
    EXPECT_TRUE(b[0]->isEnabled());
    const bool shown[6] = {true, true, false, true, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(!b[i]->isHidden(), shown[i]) << i;
    // The visible buttons stack without gaps, so hidden button 2 takes no room between 1 and 3.
    EXPECT_EQ(b[3]->geometry().top(), b[1]->geometry().bottom() + 1);
    EXPECT_EQ(b[1]->geometry().top(), b[0]->geometry().bottom() + 1);
    EXPECT_EQ(b[0]->property("ImageIndex").toInt(), 15);
    EXPECT_EQ(b[3]->property("ImageIndex").toInt(), 16);
    EXPECT_EQ(results->Session, id);
    Grab("main_window_results.png");

    // Session 4 of this seance; the pressed button stands out.
    b[3]->click();
    EXPECT_EQ(results->Session, id + "4_");
    // The view request is the second-to-last log entry, since another entry follows it.
    EXPECT_EQ(results->Log.at(results->Log.size() - 2), "view " + id + "4_");
    EXPECT_TRUE(b[3]->font().bold());
    EXPECT_EQ(b[3]->font().pointSize(), 18);
    EXPECT_FALSE(b[0]->font().bold());

    // The results tab comes to the front once per press, not on every update.
    window->ActionList1Update();
    // After one press has been handled, switching tabs by hand sticks through further updates;
    // only the next press brings the results forward again.
    window->PageControl1->setCurrentWidget(window->TabSheet1);
    window->ActionList1Update();
    EXPECT_EQ(window->PageControl1->currentWidget(), window->TabSheet1);
    b[1]->click();
    window->ActionList1Update();
    EXPECT_EQ(window->PageControl1->currentWidget(), window->tsResultsRR);

    // Without the first session's signal its button is disabled.
    QFile::remove(id + "RR.bfd");
    window->CourseTV->SetFocusedNode(nullptr);
    window->CourseTV->SetFocusedNode(node);
    EXPECT_FALSE(b[0]->isEnabled());

    // An unfinished seance shows no results tab.
    PVirtualNode unfinished = nullptr;
    OpenCourse("Кузнецова Е.");
    for (PVirtualNode s : Seances())
        if (SeanceData(s)->Status != "1")
            unfinished = s;
    ASSERT_TRUE(unfinished);
    window->CourseTV->SetFocusedNode(unfinished);
    window->ActionList1Update();
    EXPECT_FALSE(window->PageControl1->isTabVisible(ResultsIndex(*window)));
}

TEST_F(ManageWindow, DeleteSeanceAsksNearItAndMovesTheFocusOn)
{
    Open();
    OpenCourse("Кузнецова Е.");
    const QList<PVirtualNode> before = Seances();
    ASSERT_EQ(before.size(), 4);
    window->CourseTV->SetFocusedNode(before[1]);
    const QString id = SeanceData(before[1])->ID;
    // The first confirmation is refused, so the folder must survive before the second, accepted
    // one deletes it.
    boxes.QueueAnswer(mbNo);
    window->ActSeanceDel->trigger();
    EXPECT_TRUE(QDir(id).exists());
    boxes.QueueAnswer(mbYes);
    window->ActSeanceDel->trigger();
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[1].text, "Удалить обследование?");
    EXPECT_TRUE(boxes.requests[1].position.has_value());
    EXPECT_FALSE(QDir(id).exists());
    EXPECT_EQ(Seances().size(), 3);
    // Focus passes to the seance that followed the deleted one.
    EXPECT_EQ(window->CourseTV->FocusedNode(), before[2]);
}

namespace {
// A file the owner cannot remove, also as root; false where the file system
// has no such flag.
bool SetImmutable(const QString& file, bool on)
{
    // chattr's exit code decides; a failure to start the tool also gives a nonzero result and so
    // false.
    return QProcess::execute("chattr", {on ? "+i" : "-i", file}) == 0;
}
} // namespace

TEST_F(ManageWindow, FoldersThatCannotBeRemovedAreReportedAndStayListed)
{
    Open();
    OpenCourse("Орлова М.");
    PVirtualNode node = Seances()[0];
    const QString id = SeanceData(node)->ID;
    const QString stuck = id + "RR.bfd";
    // An empty file in the seance folder, made immutable below so that the folder cannot be
    // removed.
    QFile(stuck).open(QIODevice::WriteOnly);
    if (!SetImmutable(stuck, true))
        GTEST_SKIP() << "no immutable files here";
    window->CourseTV->SetFocusedNode(node);
    boxes.QueueAnswer(mbYes);
    window->ActSeanceDel->trigger();
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[1].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[1].text.contains(id));
    // Both seances stay listed and the failed one keeps the focus.
    EXPECT_EQ(Seances().size(), 2);
    EXPECT_EQ(window->CourseTV->FocusedNode(), node);

    window->sbPatientViewClick();
    Settle();
    const QString patient = PatientID("Орлова М.");
    boxes.QueueAnswer(mbYes);
    window->ActPatientDel->trigger();
    // Boxes 3 and 4 are the patient delete's confirmation and its error; the participant stays
    // listed.
    ASSERT_EQ(boxes.requests.size(), 4);
    EXPECT_EQ(boxes.requests[3].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[3].text.contains(patient));
    EXPECT_TRUE(Patient("Орлова М."));
    // The flag is cleared so the folder can be removed after the test.
    SetImmutable(stuck, false);
}

TEST_F(ManageWindow, RenameWhileASeanceIsOpenKeepsEverySeanceAndItsPendingResults)
{
    Open();
    OpenCourse("Белов И.");
    const QString oldPatient = PatientID("Белов И.");
    const QList<PVirtualNode> seances = Seances();
    ASSERT_EQ(seances.size(), 3);
    PVirtualNode open = window->CourseTV->FocusedNode();
    const QString seanceFolder = SeanceData(open)->ID.mid(oldPatient.size());
    // The results view holds unsaved changes, which the switch below must save before the folder
    // moves.
    results->Pending = true;

    window->ENickName->setText("Белов Игорь");
    EXPECT_EQ(fmCourseTV->lblPatientName->text(), "Белов Игорь");
    // The switch saves everything: the results first, then the card that moves the folder.
    window->sbPatientViewClick();
    Settle();
    const QString newPatient = PatientID("Белов Игорь");
    EXPECT_TRUE(newPatient.endsWith("_Белов Игорь/"));
    EXPECT_TRUE(results->Log.contains("saved " + oldPatient + seanceFolder));
    EXPECT_TRUE(QFile::exists(newPatient + seanceFolder + "badrr.dat"));
    EXPECT_FALSE(QDir(oldPatient).exists()); // no ghost folder
    // Still three participant folders: the old folder was moved, not copied.
    EXPECT_EQ(PatientFolders().size(), 3);

    // Renamed again while the seance list shows: every seance follows.
    window->sbPatientViewClick();
    Settle();
    window->CourseTV->SetFocusedNode(Seances()[1]);
    window->ENickName->setText("Б. И.");
    // Saved while the seance list shows, the card still moves the folder, and every node, the open
    // seance and the results view must follow it.
    window->SaveChanges(false);
    const QString third = PatientID("Б. И.");
    for (PVirtualNode s : Seances())
        EXPECT_TRUE(SeanceData(s)->ID.startsWith(third)) << SeanceData(s)->ID.toStdString();
    EXPECT_EQ(Database->Seance->ParentID(), third);
    EXPECT_TRUE(Database->Seance->ID().startsWith(third));
    // The results view follows too: what it saves after the card reaches the new folder.
    EXPECT_TRUE(results->Session.startsWith(third));
    results->Pending = true;
    results->SaveChanges(false);
    EXPECT_TRUE(results->Log.last().startsWith("saved " + third));

    // The seances stay usable: one is deleted, one is recorded into.
    boxes.QueueAnswer(mbYes);
    window->ActSeanceDel->trigger();
    EXPECT_EQ(Seances().size(), 2);
    sessions.Kind = 2;
    sessions.Records = true;
    // Kind 2 recorded under the renamed folder: three subfolders again after one delete and one
    // add.
    window->ActSeanceAdd->trigger();
    EXPECT_EQ(Seances().size(), 3);
    EXPECT_TRUE(SeanceData(window->CourseTV->FocusedNode())->ID.startsWith(third));
    EXPECT_EQ(SubFolders(third).size(), 3);
    EXPECT_EQ(PatientFolders().size(), 3);
}

TEST_F(ManageWindow, DynamicsButtonReportsTheFocusedSeance)
{
    QStringList reports;
    InstallDynamicsReport([&](const QString& id) { reports << id; });
    // Restores the empty report on leaving the test, even when an assertion returns early.
    struct Uninstall {
        ~Uninstall() { InstallDynamicsReport({}); }
    } uninstall;
    Open();
    EXPECT_TRUE(window->bSesDynamicsRR->isEnabled());
    OpenCourse("Белов И.");
    PVirtualNode node = Seances()[0];
    window->CourseTV->SetFocusedNode(node);
    window->bSesDynamicsRR->click();
    EXPECT_EQ(reports, QStringList{SeanceData(node)->ID});
    // Without a focused seance nothing is reported.
    window->CourseTV->SetFocusedNode(nullptr);
    // Calling the handler directly checks that it does nothing without a focused seance.
    window->bSesDynamicsRRClick();
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(ManageWindow, DynamicsButtonStaysDisabledWithoutAReport)
{
    Open();
    // With no report installed the button stays disabled from the start.
    EXPECT_FALSE(window->bSesDynamicsRR->isEnabled());
}

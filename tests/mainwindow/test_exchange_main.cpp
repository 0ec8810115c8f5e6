// The exchange tab's commands through the main window with the program's own
// results view: what they save before they start, and what the view holds
// while an answer is unpacked; and the view's corrections a full disk keeps
// from being written.
#include "ManageFixture.h"
#include "common/FullDisk.h"

#include "app/SeanceWindowsWiring.h"
#include "platform/core/SafeFormat.h"
#include "platform/richtext/RichTextFile.h"
#include "review/SignalsView.h"
#include "review/SyntheticSeance.h"
#include "sync/FakeSyncClient.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncCommands.h"
#include "sync/SyncPanel.h"
#include "sync/SyncTestFiles.h"
#include "tests/common/Requirements.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

using namespace pulvex;
using namespace pulvex::fixtures;
using namespace pulvex::test;

namespace {

QString Text(const char* key)
{
    return GetLangText(QLatin1String(key), QString());
}

// Lines of this process's memory map that name the file.
int MappedLines(const QString& file)
{
    return Get("/proc/self/maps").count(QFile::encodeName(QFileInfo(file).canonicalFilePath()));
}

class ExchangeMain : public ManageWindow {
protected:
    void SetUp() override
    {
        ManageWindow::SetUp();
        PULVEX_REQUIRE(!FindSevenZipProgram().isEmpty(), "7-Zip is not installed");
        InstallProgramResultsView();
        Open();
        ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
        seanceID = window->CourseTV->GetSeanceData(first)->ID;
        // A recorded ECG session, shown anew: the view maps it while it shows it.
        const std::vector<double> beats = reviewtest::MakeBeats(60);
        ASSERT_TRUE(reviewtest::WriteECG(Seance() + "ECG.bfd", 60, 250, beats));
        ASSERT_TRUE(reviewtest::WriteRR(Seance() + "RR.bfd", beats));
        window->CourseTV->SetFocusedNode(second);
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
        ASSERT_EQ(MappedLines(Seance() + "ECG.bfd"), 1);
        window->SyncPanel->EPatientEMail->setText("me@mail.ru");
        window->SyncPanel->EDoctorEMail->setText("doctor@clinic.ru");
        boxes.requests.clear();
    }
    void TearDown() override
    {
        SetSevenZipProgram(QString());
        ManageWindow::TearDown();
        fmMain = nullptr;
    }
    // Kept as text: the receive refills the list.
    QString Seance() const { return seanceID; }
    void Type(const QString& text)
    {
        window->rveRR->moveCursor(QTextCursor::End);
        window->rveRR->insertPlainText(text);
    }
    QString SavedNotes()
    {
        QTextDocument doc;
        return LoadRtfFile(Seance() + "z.rvf", &doc) ? doc.toPlainText() : QString("<none>");
    }

    PVirtualNode first = nullptr;
    PVirtualNode second = nullptr;
    QString seanceID;
};

} // namespace

TEST_F(ExchangeMain, SendAndReceiveSaveEverythingUnaskedAndKeepTheNotes)
{
    // Both stop at the address check, after their common start.
    window->SyncPanel->EPatientEMail->setText("no address");
    QString notes;
    for (QPushButton* button : {window->SyncPanel->btnSyncSend, window->SyncPanel->btnSyncReceive}) {
        SCOPED_TRACE(button->objectName().toStdString());
        boxes.requests.clear();
        notes += button == window->SyncPanel->btnSyncSend ? "до отправки" : " до приёма";
        Type(button == window->SyncPanel->btnSyncSend ? "до отправки" : " до приёма");
        // Beat corrections waiting in the view.
        pulvex::fmSignalsView->FSetModified(true);
        button->click();
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
        EXPECT_EQ(boxes.requests[0].text, Text("Sync.Log10"));
        EXPECT_EQ(window->rveRR->toPlainText(), notes);
        EXPECT_FALSE(window->rveRR->document()->isModified());
        EXPECT_EQ(SavedNotes(), notes);
    }
    // Typing on and moving away keeps all of it.
    Type(" и после");
    window->CourseTV->SetFocusedNode(second);
    EXPECT_EQ(SavedNotes(), notes + " и после");
}

TEST_F(ExchangeMain, ReceiveLetsGoOfTheShownSessionBeforeTheFirstUnpack)
{
    const QString guid = "S00000000000000000000000000000042";
    TSeanceDBObject& seances = *Database->Seance;
    seances.SetParentID(Database->GetParentIDFromID(Seance()));
    ASSERT_TRUE(seances.Find(Seance()));
    seances.SetValue("GUID", guid);
    ASSERT_TRUE(seances.Update());

    const QString answer = dir.filePath("answer");
    Put(answer + "/answer.txt", "Всё хорошо");
    const QString archive = dir.filePath("answer.7z");
    ASSERT_TRUE(PackSeanceArchive(answer, archive));

    // 7-Zip, asked to extract, first notes how often the map names the signal file.
    const QString mark = dir.filePath("mapped-at-unpack");
    const QString wrapper = dir.filePath("7zz");
    Put(wrapper, QString("#!/bin/sh\n"
                         "if [ \"$1\" = x ]; then grep -cF '%1' /proc/%2/maps > '%3'; fi\n"
                         "exec '%4' \"$@\"\n")
                     .arg(QFileInfo(Seance() + "ECG.bfd").canonicalFilePath())
                     .arg(QCoreApplication::applicationPid())
                     .arg(mark, FindSevenZipProgram())
                     .toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSevenZipProgram(wrapper);

    ScopedFakeService fake;
    fake.service.replies = {{true, "1"}, {true, guid}, {true, ""}};
    fake.service.chunks = {Get(archive)};
    window->SyncPanel->btnSyncReceive->click();

    EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).text.toStdString();
    EXPECT_EQ(Get(Seance() + "answer.txt"), "Всё хорошо");
    ASSERT_TRUE(QFile::exists(mark)) << "nothing was unpacked";
    EXPECT_EQ(Get(mark).trimmed(), "0");
    EXPECT_EQ(MappedLines(Seance() + "ECG.bfd"), 0);
    EXPECT_EQ(window->CourseTV->FocusedNode(), nullptr);
}

// Notes that cannot be written stop both commands at their start: nothing is
// asked of the service, the view keeps the session it shows, and the log says
// why the exchange did not start.
TEST_F(ExchangeMain, AFailedSaveStopsTheExchangeBeforeAnything)
{
    // The notes' file name is taken by a folder: the save fails with its box.
    QDir().mkpath(Seance() + "z.rvf/taken");
    ScopedFakeService fake;
    fake.service.replies = {{true, "1"}, {true, "S00000000000000000000000000000042"}};
    for (QPushButton* button : {window->SyncPanel->btnSyncSend, window->SyncPanel->btnSyncReceive}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Each press is its own user action: a failed save is told once per action.
        QCoreApplication::processEvents();
        boxes.requests.clear();
        Type(" заметка");
        button->click();
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        EXPECT_EQ(window->SyncPanel->mSyncLog->toPlainText().trimmed(),
                  Text("sync.log.notsaved"));
        EXPECT_EQ(MappedLines(Seance() + "ECG.bfd"), 1) << "the view was not emptied";
        EXPECT_EQ(window->CourseTV->FocusedNode(), first);
    }
    EXPECT_TRUE(fake.service.calls.isEmpty());
}

// A fault of this computer in a later answer stops the receive with its own
// box, after the box that names the answers refused before it; the answer it
// met stays waiting and its seance as it was.
TEST_F(ExchangeMain, AFaultOfThisComputerStopsTheReceiveAfterTellingWhatWasRefused)
{
    const QString damaged = "S00000000000000000000000000000041";
    const QString sound = "S00000000000000000000000000000042";
    const QString secondID = SeanceData(second)->ID;
    TSeanceDBObject& seances = *Database->Seance;
    for (const auto& [id, guid] : {std::pair{Seance(), damaged}, std::pair{secondID, sound}}) {
        seances.SetParentID(Database->GetParentIDFromID(id));
        ASSERT_TRUE(seances.Find(id));
        seances.SetValue("GUID", guid);
        ASSERT_TRUE(seances.Update());
    }
    seances.SetParentID(Database->GetParentIDFromID(secondID));
    ASSERT_TRUE(seances.Find(secondID));
    const QString secondDate = seances.GetValue("Date");

    const QString answer = dir.filePath("answer");
    Put(answer + "/answer.txt", "Всё хорошо");
    const QString archive = dir.filePath("answer.7z");
    ASSERT_TRUE(PackSeanceArchive(answer, archive));
    const QByteArray bytes = Get(archive);
    // 7-Zip is killed while it extracts the sound answer.
    const QString wrapper = dir.filePath("bin/7zz");
    Put(wrapper, QString("#!/bin/sh\n"
                         "case \"$*\" in *%1*) [ \"$1\" = x ] && kill -9 $$;; esac\n"
                         "exec '%2' \"$@\"\n")
                     .arg(sound, FindSevenZipProgram())
                     .toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSevenZipProgram(wrapper);

    ScopedFakeService fake;
    fake.service.replies = {{true, "2"}, {true, damaged}, {true, ""}, {true, sound}};
    fake.service.chunks = {bytes.left(bytes.size() / 2), bytes};
    window->SyncPanel->btnSyncReceive->click();

    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
    EXPECT_TRUE(boxes.requests[0].text.startsWith(Text("sync.box.refused") + "\n"))
        << boxes.requests[0].text.toStdString();
    EXPECT_TRUE(boxes.requests[0].text.contains(damaged));
    EXPECT_EQ(boxes.requests[1].kind, MsgKind::Error);
    const QString fault = SafeFormat(Text("sync.err.localfault"), secondDate + " (" + sound + ")");
    EXPECT_TRUE(boxes.requests[1].text.startsWith(fault + "\n"))
        << boxes.requests[1].text.toStdString();
    EXPECT_TRUE(boxes.requests[1].text.contains(
        SafeFormat(Text("sync.err.killed"), 9, SyncTempDir() + sound + ".2")))
        << boxes.requests[1].text.toStdString();
    EXPECT_TRUE(window->SyncPanel->mSyncLog->toPlainText().contains(fault));
    EXPECT_FALSE(QFile::exists(secondID + "answer.txt"));
    QStringList confirmations;
    for (const SyncCall& c : fake.service.calls)
        if (c.what == "PatUpdateSeanceStatus")
            confirmations << c.args[2] + ":" + c.args[3].section('\n', 0, 0);
    EXPECT_EQ(confirmations, QStringList{damaged + ":refused"}) << "the sound answer stays waiting";
    EXPECT_EQ(window->CourseTV->FocusedNode(), nullptr);
}

namespace {

// The program's results view over a seance on a small file system.
class RealViewOnFullDisk : public ManageWindow {};

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Corrections the view cannot write are asked about once per road; the seance
// stays shown with them, and the close keeps the window until they are written
// or given up.
TEST_F(RealViewOnFullDisk, CorrectionsThatCannotBeWrittenAreAskedOnceAndKept)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    SetAppDir(disk.Path());
    MakeSmallDatabase(DBDir);
    InstallProgramResultsView();
    Open();
    PVirtualNode first = nullptr, second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
    const QString seance = window->CourseTV->GetSeanceData(first)->ID;
    const std::vector<double> beats = reviewtest::MakeBeats(30);
    ASSERT_TRUE(reviewtest::WriteECG(seance + "ECG.bfd", 30, 250, beats));
    ASSERT_TRUE(reviewtest::WriteRR(seance + "RR.bfd", beats));
    window->CourseTV->SetFocusedNode(second);
    window->CourseTV->SetFocusedNode(first);
    QApplication::processEvents();
    ASSERT_EQ(pulvex::fmSignalsView->PrevSessionID(), seance);
    const QByteArray rr = FileBytes(seance + "RR.bfd");
    pulvex::fmSignalsView->FSetModified(true);
    disk.Fill();
    boxes.requests.clear();

    boxes.QueueAnswer(mbYes);
    window->CourseTV->SetFocusedNode(second);
    ASSERT_EQ(boxes.requests.size(), 2); // the question, then why it failed
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(boxes.requests[1].kind, MsgKind::Error);
    EXPECT_EQ(window->CourseTV->FocusedNode(), first);
    EXPECT_EQ(pulvex::fmSignalsView->PrevSessionID(), seance);
    EXPECT_TRUE(pulvex::fmSignalsView->sbSave->isEnabled()); // still pending
    EXPECT_EQ(FileBytes(seance + "RR.bfd"), rr);

    boxes.requests.clear();
    boxes.QueueAnswer(mbYes);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(boxes.requests.size(), 3);
    EXPECT_EQ(boxes.requests[2].defaultButton, mbNo);
    EXPECT_TRUE(boxes.requests[2].text.contains(
        GetLangText("mf.closefail.rr", QString()).replace("%s", "Белов И., ")))
        << boxes.requests[2].text.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(pulvex::fmSignalsView->sbSave->isEnabled());

    disk.Free();
    boxes.requests.clear();
    boxes.QueueAnswer(mbYes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(boxes.requests.size(), 1); // only the question
    EXPECT_FALSE(pulvex::fmSignalsView->sbSave->isEnabled());
    window.reset();
    fmMain = nullptr;
}

// What the practitioner did that the program could not write (a full disk):
// beat corrections, the card, held notes and an unread anamnesis. Every road
// away from it keeps it on screen, or asks in one box at close; nothing is
// written over a file the program has not read or that changed since.
#include "ManageFixture.h"
#include "common/FullDisk.h"

#include "common/HangGuard.h"
#include "mainwindow/fmFind.h"
#include "mainwindow/fmRVFEditor.h"
#include "platform/richtext/HeavyRtf.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfLayoutGuard.h"
#include "sync/SyncPanel.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace pulvex;
using namespace pulvex::fixtures;

namespace {

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString SavedText(const QString& file)
{
    QTextDocument doc;
    return LoadRtfFile(file, &doc) ? doc.toPlainText() : QStringLiteral("<none>");
}

QString NoRoom()
{
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

class Unsaved : public ManageWindow {
protected:
    // The small database on a small file system, shown; the disk is filled later.
    void OpenOn(test::FullDisk& disk)
    {
        SetAppDir(disk.Path());
        MakeSmallDatabase(DBDir);
        Open();
    }
    void CloseWindow()
    {
        window.reset();
        fmMain = nullptr;
        FinalizeLanguage();
        boxes.requests.clear();
    }
    // Notes typed for Белов И.'s first seance that the full disk kept from being
    // written, held while Орлова М.'s seance is shown.
    void HoldNotes(test::FullDisk& disk)
    {
        ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
        notes = SeanceData(first)->ID + "z.rvf";
        caption = window->CourseTV->GetCaption(first);
        window->rveRR->moveCursor(QTextCursor::End);
        window->rveRR->insertPlainText("запись на полный диск");
        disk.Fill();
        window->sbPatientView->click();
        Settle();
        ASSERT_EQ(boxes.requests.size(), 1);
        OpenCourse("Орлова М.");
        window->CourseTV->SetFocusedNode(Seances().value(0));
        ASSERT_TRUE(window->rveRR->toPlainText().isEmpty());
        ASSERT_FALSE(QFile::exists(notes));
        boxes.requests.clear();
    }
    // The single box of the close: names each thing and asks, No by default.
    void ExpectCloseBox(const QString& what, const QString& reason)
    {
        ASSERT_EQ(boxes.requests.size(), 1);
        const MessageRequest& box = boxes.requests[0];
        EXPECT_EQ(box.buttons, mbYes | mbNo);
        EXPECT_EQ(box.defaultButton, mbNo);
        EXPECT_TRUE(box.text.contains(what)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(reason)) << box.text.toStdString();
    }

    PVirtualNode first = nullptr;
    PVirtualNode second = nullptr;
    QString notes;
    QString caption;
};

} // namespace

// Corrections the view could not write: no road leaves their session, and the
// close asks once; with room again the close writes them.
TEST_F(Unsaved, CorrectionsThatCannotBeWrittenKeepTheirSession)
{
    const struct {
        const char* road;
        std::function<void()> take;
    } roads[] = {
        {"another seance", [this] { window->CourseTV->SetFocusedNode(second); }},
        {"a session button", [this] { window->bSes0RRClick(window->bSesRR[0]); }},
        {"back to the participants", [this] { window->sbPatientView->click(); }},
        {"finding a participant", [this] { fmFind->sEdit1->setText("Орл"); }},
        {"a new seance", [this] { window->ActSeanceAdd->trigger(); }},
        {"a new participant", [this] { window->ActPatientAdd->trigger(); }},
        // The results follow the sex by loading the seance anew.
        {"the sex",
         [this] {
             (window->sRadioButton1->isChecked() ? window->sRadioButton2 : window->sRadioButton1)
                 ->click();
         }},
        {"close", [this] { EXPECT_FALSE(window->close()); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        test::FullDisk disk;
        PULVEX_MOUNT_FULL_DISK(disk);
        OpenOn(disk);
        ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
        const QString shown = results->Session;
        ASSERT_FALSE(shown.isEmpty());
        const int seances = Seances().size();
        const QStringList participants = PatientFolders();
        sessions.Kind = 1;
        sessions.Records = true;
        results->Pending = true;
        disk.Fill();
        boxes.requests.clear();
        road.take();
        Settle();
        EXPECT_TRUE(results->Pending);
        // Tried once: the real view asks before each try.
        EXPECT_EQ(results->Log.filter("not saved").size(), 1) << results->Log.join('\n').toStdString();
        EXPECT_EQ(results->Session, shown);
        EXPECT_FALSE(window->IsPatientListShown());
        EXPECT_EQ(window->PatientTV->GetPatientNode(window->PatientTV->FocusedNode()),
                  Patient("Белов И."));
        EXPECT_EQ(window->CourseTV->FocusedNode(), first);
        EXPECT_EQ(Seances().size(), seances);
        EXPECT_TRUE(sessions.Calls.isEmpty());
        EXPECT_EQ(PatientFolders(), participants);
        EXPECT_TRUE(window->isVisible());
        if (std::string(road.road) == "close")
            ExpectCloseBox("Исправления RR-интервалов: Белов И., " +
                               window->CourseTV->GetCaption(first),
                           QString());
        disk.Free();
        boxes.requests.clear();
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(boxes.requests.isEmpty());
        EXPECT_FALSE(results->Pending);
        EXPECT_EQ(Bytes(shown + "badrr.dat"), "corrected");
        CloseWindow();
    }
}

// Deleting the participant gives up its corrections with it: they hold no
// other seance back.
TEST_F(Unsaved, CorrectionsGoWithTheirDeletedParticipant)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    OpenOn(disk);
    ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
    results->Pending = true;
    disk.Fill();
    boxes.requests.clear();
    boxes.QueueAnswer(mbYes);
    window->ActPatientDel->trigger();
    Settle();
    EXPECT_FALSE(Patient("Белов И."));
    EXPECT_FALSE(results->Pending);
    OpenCourse("Орлова М.");
    window->CourseTV->SetFocusedNode(Seances().value(0));
    EXPECT_EQ(results->Session, SeanceData(Seances().value(0))->ID);
    EXPECT_EQ(boxes.requests.size(), 1); // the question to delete
}

// A typed card that cannot be written: the participant is not left, the
// exchange does not start, and the close asks once.
TEST_F(Unsaved, CardEditsThatCannotBeWrittenStayWithTheirParticipant)
{
    const struct {
        const char* road;
        bool course; // taken from the seance list
        std::function<void()> take;
    } roads[] = {
        {"another participant", false, [this] { FocusPatient("Орлова М."); }},
        {"a new participant", false, [this] { window->ActPatientAdd->trigger(); }},
        {"send", true, [this] { window->SyncPanel->btnSyncSend->click(); }},
        {"receive", true, [this] { window->SyncPanel->btnSyncReceive->click(); }},
        {"close", false, [this] { EXPECT_FALSE(window->close()); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        test::FullDisk disk;
        PULVEX_MOUNT_FULL_DISK(disk);
        OpenOn(disk);
        if (road.course)
            OpenCourse("Белов И.");
        else
            FocusPatient("Белов И.");
        const QString id = PatientID("Белов И.");
        const QString surname = RecordValue(id, "Surname");
        const QStringList participants = PatientFolders();
        window->ESurname->setText(window->ESurname->text() + " Петрович");
        const QString typed = window->ESurname->text();
        disk.Fill();
        boxes.requests.clear();
        road.take();
        Settle();
        EXPECT_EQ(window->ESurname->text(), typed);
        EXPECT_EQ(window->PatientTV->GetPatientNode(window->PatientTV->FocusedNode()),
                  Patient("Белов И."));
        EXPECT_EQ(PatientFolders(), participants);
        EXPECT_EQ(RecordValue(id, "Surname"), surname);
        ASSERT_FALSE(boxes.requests.isEmpty());
        if (std::string(road.road) == "close")
            ExpectCloseBox("Карточка участника Белов И.", NoRoom());
        else
            EXPECT_TRUE(boxes.requests[0].text.contains(NoRoom()))
                << boxes.requests[0].text.toStdString();
        if (road.course) {
            EXPECT_EQ(window->SyncPanel->mSyncLog->toPlainText().trimmed(),
                      GetLangText("sync.log.notsaved", QString()));
        }
        disk.Free();
        boxes.requests.clear();
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(boxes.requests.isEmpty());
        EXPECT_EQ(RecordValue(id, "Surname"), typed);
        CloseWindow();
    }
}

// Notes held for a seance no longer shown are written before an exchange
// starts; while they cannot be, neither command starts.
TEST_F(Unsaved, SendAndReceiveWriteHeldNotesFirstOrDoNotStart)
{
    for (const bool send : {true, false}) {
        SCOPED_TRACE(send ? "send" : "receive");
        test::FullDisk disk;
        PULVEX_MOUNT_FULL_DISK(disk);
        OpenOn(disk);
        ASSERT_NO_FATAL_FAILURE(HoldNotes(disk));
        QPushButton* button =
            send ? window->SyncPanel->btnSyncSend : window->SyncPanel->btnSyncReceive;
        button->click();
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        EXPECT_TRUE(boxes.requests[0].text.contains("Белов И., " + caption))
            << boxes.requests[0].text.toStdString();
        EXPECT_TRUE(boxes.requests[0].text.contains(NoRoom()));
        EXPECT_EQ(window->SyncPanel->mSyncLog->toPlainText().trimmed(),
                  GetLangText("sync.log.notsaved", QString()));
        EXPECT_FALSE(QFile::exists(notes));
        // With room the command writes them first (and stops at the address here).
        disk.Free();
        window->SyncPanel->EPatientEMail->setText("no address");
        boxes.requests.clear();
        button->click();
        EXPECT_EQ(SavedText(notes), "запись на полный диск");
        EXPECT_NE(window->SyncPanel->mSyncLog->toPlainText().trimmed(),
                  GetLangText("sync.log.notsaved", QString()));
        boxes.requests.clear();
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(boxes.requests.isEmpty());
        CloseWindow();
    }
}

// Held notes whose file changed since (an answer arrived) or whose folder is
// gone (an unmounted data folder) are never written over it nor dropped
// without the practitioner's word.
TEST_F(Unsaved, HeldNotesNeverReplaceAChangedFileNorVanishWithTheirFolder)
{
    enum class Then { CloseOverAnswer, ShowAgainKeepAnswer, ShowAgainReplace, CloseWithoutFolder };
    for (const Then then : {Then::CloseOverAnswer, Then::ShowAgainKeepAnswer,
                            Then::ShowAgainReplace, Then::CloseWithoutFolder}) {
        SCOPED_TRACE(int(then));
        test::FullDisk disk;
        PULVEX_MOUNT_FULL_DISK(disk);
        OpenOn(disk);
        ASSERT_NO_FATAL_FAILURE(HoldNotes(disk));
        disk.Free();
        const QString folder = notes.chopped(int(strlen("z.rvf")));
        QTextDocument answer;
        answer.setPlainText("Ответ врача: продолжить тренировки.");
        if (then == Then::CloseWithoutFolder) {
            ASSERT_TRUE(QDir().rename(folder, folder.chopped(1) + ".away"));
        } else {
            ASSERT_TRUE(SaveRtfFile(notes, answer));
        }
        const QByteArray answered = Bytes(notes);
        switch (then) {
        case Then::CloseOverAnswer:
        case Then::CloseWithoutFolder:
            EXPECT_FALSE(window->close());
            // A seance whose folder is gone is named by that folder.
            ExpectCloseBox(then == Then::CloseWithoutFolder ? "Заметки: Белов И., "
                                                            : "Заметки: Белов И., " + caption,
                           then == Then::CloseWithoutFolder ? QDir::toNativeSeparators(folder)
                                                            : QString("изменился на диске"));
            EXPECT_EQ(Bytes(notes), answered);
            if (then == Then::CloseWithoutFolder) {
                // Mounted again: the next close writes them.
                ASSERT_TRUE(QDir().rename(folder.chopped(1) + ".away", folder));
                boxes.requests.clear();
                EXPECT_TRUE(window->close());
                EXPECT_TRUE(boxes.requests.isEmpty());
                EXPECT_EQ(SavedText(notes), "запись на полный диск");
            }
            break;
        case Then::ShowAgainKeepAnswer:
        case Then::ShowAgainReplace: {
            const bool replace = then == Then::ShowAgainReplace;
            // The seance list opens on it.
            boxes.QueueAnswer(replace ? mbYes : mbNo);
            OpenCourse("Белов И.");
            ASSERT_EQ(window->CourseTV->GetSeanceData(window->CourseTV->FocusedNode())->ID,
                      folder);
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(boxes.requests[0].defaultButton, mbNo);
            EXPECT_TRUE(boxes.requests[0].text.contains("Белов И., " + caption))
                << boxes.requests[0].text.toStdString();
            EXPECT_EQ(window->rveRR->toPlainText(),
                      replace ? "запись на полный диск" : answer.toPlainText());
            EXPECT_EQ(window->rveRR->document()->isModified(), replace);
            EXPECT_EQ(Bytes(notes), answered);
            window->CourseTV->SetFocusedNode(Seances().value(1));
            EXPECT_EQ(boxes.requests.size(), 1); // the choice is not asked again
            EXPECT_EQ(SavedText(notes), replace ? "запись на полный диск" : answer.toPlainText());
            break;
        }
        }
        CloseWindow();
    }
}

// Notes typed over a file that an answer replaced while they were shown: the
// answer goes only on the practitioner's word.
TEST_F(Unsaved, TypedNotesNeverSilentlyReplaceAnAnswerThatArrivedMeanwhile)
{
    for (const MsgButton answer : {mbNo, mbYes}) {
        SCOPED_TRACE(answer == mbYes ? "replace" : "keep the answer");
        Open();
        ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
        notes = SeanceData(first)->ID + "z.rvf";
        window->rveRR->selectAll();
        window->rveRR->insertPlainText("набрано до ответа");
        QTextDocument doc;
        doc.setPlainText("Ответ врача.");
        ASSERT_TRUE(SaveRtfFile(notes, doc));
        const QByteArray answered = Bytes(notes);
        boxes.requests.clear();
        boxes.QueueAnswer(answer);
        window->CourseTV->SetFocusedNode(second);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Confirmation);
        EXPECT_EQ(boxes.requests[0].defaultButton, mbNo);
        EXPECT_EQ(window->CourseTV->FocusedNode(), second);
        if (answer == mbYes) {
            EXPECT_EQ(SavedText(notes), "набрано до ответа");
        } else {
            EXPECT_EQ(Bytes(notes), answered);
        }
        window->CourseTV->SetFocusedNode(first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->rveRR->placeholderText().isEmpty(); },
                                    120000));
        EXPECT_EQ(window->rveRR->toPlainText(),
                  answer == mbYes ? "набрано до ответа" : "Ответ врача.");
        EXPECT_TRUE(window->close());
        EXPECT_EQ(boxes.requests.size(), 1);
        CloseWindow();
    }
}

// An anamnesis the program could not read, for whatever reason: at every
// opening the reason, an editor that takes nothing and no OK; the file stays.
TEST_F(Unsaved, AnUnreadAnamnesisIsShownReadOnlyAndNeverWrittenOver)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } files[] = {
        {"not RTF",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Аллергия на пенициллин. Перенесённый инфаркт 2019.");
         }},
        {"too costly to lay out",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(test::NarrowPictures(500, false));
         }},
        {"not a regular file",
         [](const QString& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
    };
    Open();
    FocusPatient("Белов И.");
    const QString file = PatientID("Белов И.") + "Anamnez.rvf";
    for (const auto& kind : files) {
        SCOPED_TRACE(kind.what);
        QFile::remove(file);
        ASSERT_NO_FATAL_FAILURE(kind.make(file));
        const QFileInfo before(file);
        const QByteArray bytes = before.isFile() ? Bytes(file) : QByteArray();
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            test::HangGuard guard;
            boxes.requests.clear();
            bool readOnly = false, okEnabled = true;
            window->ExecDialog = [&](QDialog&) {
                // The verdict first: while judged, nothing can be typed or saved either.
                EXPECT_TRUE(QTest::qWaitFor(
                    [] { return fmRVFEditor->RichViewEdit1->placeholderText().isEmpty(); },
                    120000));
                readOnly = fmRVFEditor->RichViewEdit1->isReadOnly();
                okEnabled =
                    fmRVFEditor->btnSave->isEnabled() || fmRVFEditor->btnPrint->isEnabled();
                if (opening == 1 && &kind == &files[0]) {
                    fmRVFEditor->show();
                    test::GrabPicture(*fmRVFEditor, "anamnesis_unread.png");
                    fmRVFEditor->hide();
                }
                QTest::keyClicks(fmRVFEditor->RichViewEdit1, "two lines");
                fmRVFEditor->btnSave->click();
                fmRVFEditor->RichViewEdit1->insertPlainText("две строки");
                return int(QDialog::Accepted);
            };
            EXPECT_FALSE(window->bAnamnezClick());
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
            EXPECT_TRUE(boxes.requests[0].text.contains(
                GetLangText("mf.anamnez.readonly", QString())))
                << boxes.requests[0].text.toStdString();
            EXPECT_TRUE(readOnly);
            EXPECT_FALSE(okEnabled);
            const QFileInfo after(file);
            EXPECT_EQ(after.isFile(), before.isFile());
            EXPECT_EQ(after.size(), before.size());
            if (before.isFile()) {
                EXPECT_EQ(Bytes(file), bytes);
            }
        }
    }
    // A readable anamnesis opens editable again.
    QFile::remove(file);
    QTextDocument doc;
    doc.setPlainText("Жалоб нет.");
    ASSERT_TRUE(SaveRtfFile(file, doc));
    boxes.requests.clear();
    window->ExecDialog = [](QDialog&) {
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return fmRVFEditor->RichViewEdit1->placeholderText().isEmpty(); }, 120000));
        EXPECT_FALSE(fmRVFEditor->RichViewEdit1->isReadOnly());
        EXPECT_TRUE(fmRVFEditor->btnSave->isEnabled());
        fmRVFEditor->RichViewEdit1->moveCursor(QTextCursor::End);
        fmRVFEditor->RichViewEdit1->insertPlainText(" Здоров.");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(window->bAnamnezClick());
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(SavedText(file), "Жалоб нет. Здоров.");
}

// The program's windows as an English-speaking user meets them: no Russian text left
// in captions, labels, buttons, tabs, menus, tips or chart titles; and the mirror:
// no English sentence of ours in the Russian interface's windows, boxes and logs.
#include "ProgramWindow.h"

#include "../mainwindow/SmallDatabase.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmMain.h"
#include "mainwindow/fmTextInput.h"
#include "midi/MSC_File.h"
#include "midi/musicframe/MusicFrameUnit.h"
#include "platform/core/DataFiles.h"
#include "platform/core/MessageBoxes.h"
#include "platform/gui/BuiltOnFirstNeed.h"
#include "plots/PlotCanvas.h"
#include "review/RRRedetection.h"
#include "review/analysis/IntervalogramDisplay.h"
#include "sessions/TrainingCommon.h"
#include "shell/Paths.h"
#include "shell/RRDataFile.h"
#include "shell/lang/LangTables.h"
#include "sync/FolderService.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncPanel.h"
#include "tests/common/Requirements.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace pulvex;

namespace {

bool HasCyrillic(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The windows whose texts stay Russian by design: the password dialogs and the
// text-input window show the texts of their forms untranslated.
bool KeptRussian(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const TfmTextInput*>(w) || qobject_cast<const TfmAboutPatient*>(w))
            return true;
    return false;
}

QString Where(const QObject* o)
{
    QString path;
    for (; o; o = o->parent())
        path = QString::fromLatin1(o->metaObject()->className()) +
               (o->objectName().isEmpty() ? QString() : "(" + o->objectName() + ")") +
               (path.isEmpty() ? QString() : "/" + path);
    return path;
}

// Two English words in a row, once what may stay English is taken out: quoted
// names, the system's own error texts and product names.
bool HasEnglishSentence(const QString& text)
{
    QString s = text;
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression sentence(
        QStringLiteral("\\b[A-Za-z]{2,}[ ,']+[A-Za-z]{2,}\\b"));
    s.remove(quoted);
    for (int err = 1; err < 134; ++err)
        s.remove(QString::fromLocal8Bit(std::strerror(err)));
    for (const char* key : {"mf.caption", "mf.tavix.caption"})
        s.remove(GetLangText(QString::fromLatin1(key), QString()));
    s.remove(QStringLiteral("Microsoft Word"));
    return s.contains(sentence);
}

using TTextCheck = bool (*)(const QString&);

QStringList TextsIn(TTextCheck wrong)
{
    QStringList found;
    const auto check = [&found, wrong](const QObject* o, const QString& text) {
        if (wrong(text))
            found << Where(o) + ": " + text;
    };
    // The windows built on first need are read built, as the user meets them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* lazy = dynamic_cast<IBuiltOnFirstNeed*>(w))
            lazy->EnsureBuilt();
    for (QWidget* w : QApplication::allWidgets()) {
        if (KeptRussian(w))
            continue;
        if (w->isWindow())
            check(w, w->windowTitle());
        check(w, w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w))
            check(w, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            check(w, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            check(w, g->title());
        if (auto* m = qobject_cast<QMenu*>(w))
            check(w, m->title());
        // Hidden tabs too, as the windows show them when the lists change; only
        // the main window's second results tab is never shown.
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->widget(i) != fmMain->sTabSheet1)
                    check(w, t->tabText(i));
        if (auto* c = qobject_cast<PlotCanvas*>(w))
            check(w, c->title());
        if (auto* log = qobject_cast<QPlainTextEdit*>(w); log && log->isReadOnly())
            check(w, log->toPlainText());
        for (QAction* a : w->actions()) {
            if (!a->isVisible())
                continue;
            check(a, a->text());
            check(a, a->toolTip());
        }
    }
    return found;
}

} // namespace

TEST(EnglishTexts, NoRussianTextInTheProgramsWindows)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(fixtures::StartProgramWindows(dir, "English"));
    const QStringList found = TextsIn(&HasCyrillic);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    // Texts made as the user points at things.
    TIntervalogramPoint point;
    point.X = 21;
    point.Y = 821;
    EXPECT_EQ(IntervalogramLabel(point), QStringLiteral("No. 21\rRR=821 ms"));
    FinalizeModules();
}

TEST(RussianTexts, NoEnglishSentenceInTheRussianWindowsBoxesAndLogs)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    ASSERT_FALSE(HasEnglishSentence("Не удалось записать файл \"/tmp/x y\": " +
                                    QString::fromLocal8Bit(std::strerror(ENOSPC))));
    ASSERT_TRUE(HasEnglishSentence("Cannot write file \"/tmp/x\""));
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(fixtures::StartProgramWindows(dir, "Russian"));
    const QStringList found = TextsIn(&HasEnglishSentence);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    // A record that cannot be written: the box carries the file writer's reason.
    TPatientTV* patients = fmMain->PatientTV;
    PVirtualNode node = patients->GetFirst();
    ASSERT_TRUE(node);
    patients->SetFocusedNode(node);
    const QString id = patients->GetPatientData(node)->ID;
    ASSERT_TRUE(QFile::remove(id + "Info.txt"));
    ASSERT_TRUE(QDir().mkdir(id + "Info.txt"));
    boxes.requests.clear();
    fmMain->EAge->setText("48");
    fmMain->SaveChanges(false);
    ASSERT_FALSE(boxes.requests.isEmpty());
    for (const MessageRequest& r : boxes.requests)
        EXPECT_FALSE(HasEnglishSentence(r.caption + "\n" + r.text)) << r.text.toStdString();
    FinalizeModules();
}

// What goes wrong on a practitioner's day, in the Russian interface: a notes file
// that cannot be read, the exchange round trip with the doctor's answer and the
// service's refusals, a MIDI file that cannot be saved or read, beats that cannot
// be replaced. No English sentence of ours in a box, the exchange log or a reason.
TEST(RussianTexts, NoEnglishSentenceWhenTheExchangeNotesAndMusicFail)
{
    PULVEX_REQUIRE(!FindSevenZipProgram().isEmpty(), "7-Zip is not installed");
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(fixtures::StartProgramWindows(dir, "Russian"));
    QStringList found;
    const auto check = [&found](const char* where, const QString& text) {
        if (HasEnglishSentence(text))
            found << QString::fromLatin1(where) + ": " + text;
    };
    // Each step must show its box: a step that shows none tests nothing.
    const auto checkBoxes = [&](const char* where) {
        EXPECT_FALSE(boxes.requests.isEmpty()) << where;
        for (const MessageRequest& r : boxes.requests)
            check(where, r.caption + "\n" + r.text);
        boxes.requests.clear();
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(WriteWholeFile(path, bytes));
    };

    // The first participant's seance list.
    if (!fmMain->IsPatientListShown())
        fmMain->sbPatientViewClick();
    fmMain->PatientTV->SetFocusedNode(fmMain->PatientTV->GetFirst());
    if (fmMain->IsPatientListShown())
        fmMain->sbPatientViewClick();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
    TCourseTV* course = fmMain->CourseTV;
    PVirtualNode first = course->GetFirst();
    ASSERT_TRUE(first);
    PVirtualNode second = course->GetNextSibling(first);
    ASSERT_TRUE(second);
    course->SetFocusedNode(first);
    QApplication::processEvents();
    const QString seanceID = course->GetSeanceData(first)->ID;
    boxes.requests.clear();

    // Notes that are not a document.
    ASSERT_NO_FATAL_FAILURE(write(course->GetSeanceData(second)->ID + "z.rvf", "not a document"));
    course->SetFocusedNode(second);
    // Told once the notes are judged, the window going on meanwhile.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return fmMain->rveRR->placeholderText().isEmpty(); }, 60000));
    checkBoxes("unreadable notes");
    course->SetFocusedNode(first);
    QApplication::processEvents();
    boxes.requests.clear();

    // The exchange: first without 7-Zip, then the round trip.
    const QString exchange = dir.filePath("exchange");
    QDir().mkpath(exchange);
    ASSERT_NO_FATAL_FAILURE(write(AppDir + "exchange.ini", ("Folder=" + exchange + "\n").toUtf8()));
    TSyncPanel* sync = fmMain->SyncPanel;
    sync->EPatientEMail->setText("me@mail.ru");
    sync->EDoctorEMail->setText("doctor@clinic.ru");
    SetSevenZipProgram("/nonexistent/7zz");
    sync->btnSyncSend->click();
    SetSevenZipProgram(QString());
    checkBoxes("send without 7-Zip");
    check("exchange log", sync->mSyncLog->toPlainText());

    sync->btnSyncSend->click();
    EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).text.toStdString();
    check("exchange log", sync->mSyncLog->toPlainText());
    const QString guid = course->GetSeanceData(course->FocusedNode())->GUID;
    ASSERT_TRUE(IsSeanceGUID(guid)) << guid.toStdString();
    ASSERT_NO_FATAL_FAILURE(write(dir.filePath("answer/answer.txt"), "Всё хорошо"));
    ASSERT_TRUE(PackSeanceArchive(dir.filePath("answer"), dir.filePath("answer.7z")));
    TFolderService service(exchange);
    service.Answer(guid, dir.filePath("answer.7z"));
    sync->btnSyncReceive->click();
    check("exchange log", sync->mSyncLog->toPlainText());
    QByteArray answer;
    EXPECT_TRUE(ReadRegularFile(seanceID + "answer.txt", answer));
    EXPECT_EQ(answer, "Всё хорошо");
    sync->btnSyncReceive->click();
    checkBoxes("nothing more to receive");

    // The service's refusals, which reach the log and the boxes as they are.
    const QString other = "S0000000000000000000000000000004A";
    const auto refusal = [&](const std::function<void()>& call, const QString& result) {
        QString text = result;
        try {
            call();
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        }
        return text;
    };
    struct Operation {
        const char* name;
        QString arg1, arg2, arg3;
    };
    for (const Operation& op : {Operation{"PatGetSes", "doctor@clinic.ru", "me@mail.ru", ""},
                                Operation{"PatUpdateSeanceStatus", "", "me@mail.ru", other},
                                Operation{"PatUpload", other, "me@mail.ru", "doctor@clinic.ru"},
                                Operation{"PatNoSuchCall", "", "", ""}}) {
        bool success = true;
        QString result;
        const QString text = refusal(
            [&] {
                service.CallOperation(op.name, op.arg1, op.arg2, op.arg3, QString(), 0, 0, success,
                                      result);
            },
            QString());
        EXPECT_FALSE(success) << op.name;
        check(op.name, text.isEmpty() ? result : text);
    }
    check("a chunk of a foreign name",
          refusal([&] { service.SendFileChunk("x.txt", "x", 0); }, QString()));
    check("a chunk of no file",
          refusal([&] { service.ReceiveFileChunk(other + ".2", 0, 10); }, QString()));

    // The heart song saved where no file can be made.
    auto* music = new TfrMusic(fmMain);
    music->AskSaveFileName = [&dir](const QString&, const QString&) {
        return dir.filePath("no folder/song");
    };
    music->LoadIVG(std::vector<int>{800, 1000, 900});
    music->btnSave2MidiClick();
    delete music;
    checkBoxes("MIDI file save");
    // A MIDI file that is not one, and one that is not there.
    ASSERT_NO_FATAL_FAILURE(write(dir.filePath("song.midi"), QByteArray("RIFF\0\0\0\6", 8)));
    for (const QString& file : {dir.filePath("song.midi"), dir.filePath("none.midi")})
        check("MIDI file read", refusal([&] { TMIDI_In_File(file).load(nullptr, nullptr); },
                                        QStringLiteral("no error")));

    // Beats that cannot replace the old ones: the exclusions cannot go.
    ASSERT_TRUE(QDir().mkpath(seanceID + "badrr.dat/keep"));
    QByteArray records;
    AppendRRDataRecord(records, 0.8f, 800);
    QString reason;
    EXPECT_FALSE(ReplaceRRDataFile(seanceID, records, &reason));
    check("beats replaced", reason);

    FinalizeModules();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

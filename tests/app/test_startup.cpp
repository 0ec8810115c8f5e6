#include "app/Startup.h"
#include "common/Requirements.h"

#include "acquisition/devices/DeviceBase.h"

#include "../mainwindow/SmallDatabase.h"
#include "ProgramWindow.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmAlgorithmSetup.h"
#include "mainwindow/fmChangePwd.h"
#include "mainwindow/fmFind.h"
#include "mainwindow/fmMain.h"
#include "mainwindow/fmRVFEditor.h"
#include "mainwindow/fmTextInput.h"
#include "platform/core/MessageBoxes.h"
#include "platform/gui/BuiltOnFirstNeed.h"
#include "platform/ipc/FolderLock.h"
#include "platform/midi/MidiDevices.h"
#include "review/ECGParameters.h"
#include "review/IVGSetupUnit.h"
#include "review/SessionInvalidRR.h"
#include "review/SignalsView.h"
#include "sessions/PlayBeep.h"
#include "sessions/fmNSConvertor.h"
#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingMini.h"
#include "sessions/fmTrainingType.h"
#include "sessions/game/fmTrainingGame.h"
#include "sessions/game/fmTrainingGameMini.h"
#include "sessions/monitor/fmTrainingMon.h"
#include "sessions/monitor/fmTrainingMonMini.h"
#include "shell/Database.h"
#include "shell/Paths.h"
#include "shell/TextTree.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncPanel.h"
#include "sync/fmPHPServerSync.h"

#include <QApplication>
#include <QFontInfo>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace pulvex;

// QtCore's hook table (the one debugging tools use): entry 3 is called with every
// QObject as its construction starts.
extern quintptr qtHookData[];

namespace {

std::mutex ConstructedLock;
std::vector<const QObject*> Constructed;

void RecordConstructed(QObject* o)
{
    const std::lock_guard<std::mutex> lock(ConstructedLock);
    Constructed.push_back(o);
}

// Records the objects constructed while it lives, in order.
struct ConstructionOrder {
    static constexpr int AddQObject = 3;
    quintptr previous;
    ConstructionOrder() : previous(qtHookData[AddQObject])
    {
        Constructed.clear();
        qtHookData[AddQObject] = reinterpret_cast<quintptr>(&RecordConstructed);
    }
    ~ConstructionOrder() { qtHookData[AddQObject] = previous; }
    // Position of the object's construction; an address freed and used again counts
    // at its last use. -1 when not seen.
    static long At(const QObject* o)
    {
        const std::lock_guard<std::mutex> lock(ConstructedLock);
        const auto it = std::find(Constructed.rbegin(), Constructed.rend(), o);
        return it == Constructed.rend() ? -1 : long(Constructed.rend() - it) - 1;
    }
};

} // namespace

TEST(Startup, WindowsExistHiddenAndTheListFillsOnFirstShow)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    InitializeModules();
    EXPECT_NE(DataTreeNotFoundNode(), nullptr);
    EXPECT_FALSE(AppDir.isEmpty());
    QTemporaryDir dir;
    SetAppDir(dir.path());
    fixtures::MakeSmallDatabase(DBDir);

    {
        ConstructionOrder order;
        CreateApplicationWindows();
    }
    ASSERT_NE(fmMain, nullptr);
    EXPECT_FALSE(fmMain->isVisible());
    EXPECT_EQ(QApplication::applicationName(), "Tavix");
    // The main window's caption replaces the start-up title, and no window's
    // title gets a name appended (clipping the small dialogs' titles).
    EXPECT_EQ(ApplicationTitle(), fmMain->windowTitle());
    EXPECT_EQ(QApplication::applicationDisplayName(), "");
    // The default font names the family it is drawn in, so its sizes and scripts
    // are not each resolved anew.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QApplication::font().family());
    for (const QWidget* w : fmMain->findChildren<QWidget*>()) {
        if (!(w->font().resolveMask() & (QFont::FamilyResolved | QFont::FamiliesResolved))) {
            EXPECT_EQ(w->font().family(), QApplication::font().family())
                << w->metaObject()->className() << ' ' << w->objectName().toStdString();
        }
    }
    ASSERT_NE(Database, nullptr);
    EXPECT_TRUE(Database->Path.isEmpty()); // opened only when shown
    EXPECT_EQ(fmMain->PatientTV->TopLevelCount(), 0);
    // Every window of the start-up table that is part of the program, in its order.
    const std::pair<const char*, QWidget*> windows[] = {
        {"fmMain", fmMain},
        {"fmAboutPatient", fmAboutPatient},
        {"fmChangePwd", fmAboutPatient ? fmAboutPatient->fmChangePwd : nullptr},
        {"fmFind", fmFind},
        {"fmRVFEditor", fmRVFEditor},
        {"fmTextInput", fmTextInput},
        {"fmSesDuration", fmSesDuration},
        {"fmSesMessage", fmSesMessage},
        {"fmTrainingType", fmTrainingType},
        {"fmTraining", fmTraining},
        {"fmTrainingMon", fmTrainingMon},
        {"fmSesDurationMon", fmSesDurationMon},
        {"fmAlgorithmSetup", fmAlgorithmSetup},
        {"fmNSConvertor", fmNSConvertor},
        {"fmTrainingGame", fmTrainingGame},
        {"fmSessionInvalidRR", fmSessionInvalidRR},
        {"fmTrainingMonMini", fmTrainingMonMini},
        {"fmTrainingGameMini", fmTrainingGameMini},
        {"fmTrainingMini", fmTrainingMini},
        {"fmECGParameters", fmECGParameters},
        {"fmIVGSetup", fmIVGSetup},
    };
    long previous = -1;
    for (const auto& [name, window] : windows) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_FALSE(window->isVisible()) << name;
        const long at = ConstructionOrder::At(window);
        EXPECT_GT(at, previous) << name << " is created out of its order";
        previous = at;
    }

    fmMain->show();
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_EQ(Database->Path, DBDir);
    EXPECT_EQ(fmMain->PatientTV->TopLevelCount(), 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));

    FinalizeModules();
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_EQ(fmSessionInvalidRR, nullptr);
    EXPECT_EQ(fmTrainingGame, nullptr);
    EXPECT_EQ(fmTrainingGameMini, nullptr);
    EXPECT_EQ(fmTrainingMini, nullptr);
    EXPECT_EQ(fmTrainingMonMini, nullptr);
    EXPECT_EQ(fmNSConvertor, nullptr);
    EXPECT_EQ(fmIVGSetup, nullptr);
    EXPECT_EQ(Database, nullptr);
    EXPECT_EQ(DataTreeNotFoundNode(), nullptr);
}

// What the hidden windows hold but nobody sees at start-up waits for their first show:
// the seance windows and some dialogs build their widgets when first needed, the charts
// of the hidden results tab are not laid out and the card editor has not read its
// pictures; the shown window's own widgets are drawn by the program's style,
// not through a style sheet, and look as they did when one was; the sound libraries
// wait for the first MIDI port or beep.
TEST(Startup, HiddenWindowsWaitForTheirFirstShow)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    fixtures::StartOverSmallDatabase(dir);
    EXPECT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));

    // The results view is built when its tab first shows, its charts laid out when theirs do.
    EXPECT_EQ(pulvex::fmSignalsView, nullptr);
    EXPECT_TRUE(fmMain->findChildren<QChartView*>().isEmpty());
    fixtures::ShowResultsTab();
    ASSERT_NE(pulvex::fmSignalsView, nullptr);
    EXPECT_TRUE(pulvex::fmSignalsView->isVisible());

    // The seance windows, the card editor and the small dialogs exist but have built no
    // widget yet.
    const std::pair<const char*, QWidget*> unbuilt[] = {
        {"fmTraining", fmTraining},
        {"fmTrainingMon", fmTrainingMon},
        {"fmTrainingGame", fmTrainingGame},
        {"fmTrainingMonMini", fmTrainingMonMini},
        {"fmTrainingGameMini", fmTrainingGameMini},
        {"fmTrainingMini", fmTrainingMini},
        {"fmRVFEditor", fmRVFEditor},
        {"fmTextInput", fmTextInput},
        {"fmAlgorithmSetup", fmAlgorithmSetup},
        {"fmAboutPatient", fmAboutPatient},
        {"fmChangePwd", fmAboutPatient->fmChangePwd},
        {"fmECGParameters", fmECGParameters},
        {"fmIVGSetup", fmIVGSetup},
        {"fmNSConvertor", fmNSConvertor},
        {"fmSessionInvalidRR", fmSessionInvalidRR},
        {"fmSesDuration", fmSesDuration},
        {"fmSesMessage", fmSesMessage},
        {"fmTrainingType", fmTrainingType},
        {"fmSesDurationMon", fmSesDurationMon},
    };
    for (const auto& [name, window] : unbuilt) {
        auto* lazy = dynamic_cast<IBuiltOnFirstNeed*>(window);
        ASSERT_NE(lazy, nullptr) << name;
        EXPECT_FALSE(lazy->IsBuilt()) << name;
        // A window it owns (the password lock's change dialog) is checked on its own.
        QList<QWidget*> inside = window->findChildren<QWidget*>();
        inside.removeIf([](const QWidget* w) { return w->isWindow(); });
        EXPECT_TRUE(inside.isEmpty()) << name;
    }
    // Reaching a seance window's controller builds it, as a test does before a run;
    // showing a window builds it before it is laid out.
    fmTraining->Controller();
    EXPECT_TRUE(fmTraining->IsBuilt());
    EXPECT_FALSE(fmTrainingMon->IsBuilt());
    fmAlgorithmSetup->setAttribute(Qt::WA_DontShowOnScreen);
    fmAlgorithmSetup->show();
    ASSERT_TRUE(fmAlgorithmSetup->IsBuilt());
    EXPECT_TRUE(fmAlgorithmSetup->eMaxQT->isVisible());
    fmAlgorithmSetup->hide();

    int charts = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* view = qobject_cast<QChartView*>(w); view && !view->isVisible()) {
            ++charts;
            EXPECT_TRUE(view->chart()->plotArea().isEmpty())
                << view->chart()->title().toStdString();
        }
    EXPECT_GE(charts, 5);

    // The participant's lock, opened from the main window, builds itself and takes the
    // password; its change dialog is still not needed.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget() == fmAboutPatient) {
            fmAboutPatient->MaskEdit1->setText(QStringLiteral("31337"));
            fmAboutPatient->Button1->click();
        }
    });
    user.start(20);
    fmMain->SetVisiblePatientInfo(false);
    fmMain->ActPatientInfo->trigger();
    user.stop();
    EXPECT_FALSE(fmMain->PPatientgeneralInfo->isHidden());
    EXPECT_TRUE(fmAboutPatient->fmChangePwd->findChildren<QWidget*>().isEmpty());

    // The sound libraries come with the first MIDI port, the printing library with the
    // first print, not with the program.
    const auto loaded = [](const char* library) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    };
    for (const char* library :
         {"libfluidsynth", "librtmidi", "libasound", "libQt6Multimedia", "libQt6PrintSupport"})
        EXPECT_FALSE(loaded(library)) << library;
    ASSERT_NE(MidiDevices(), nullptr);
    EXPECT_TRUE(loaded("libfluidsynth"));
    // The beep's player comes with the first beep: a short silent WAV file.
    QFile wav(dir.filePath("beep.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    const auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    const quint32 samples = 800;
    wav.write("RIFF" + le(36 + 2 * samples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
              le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(2 * samples, 4) +
              QByteArray(2 * samples, '\0'));
    wav.close();
    const QString savedBeep = BeepSoundFile;
    BeepSoundFile = wav.fileName();
    EXPECT_TRUE(PlayBeep());
    EXPECT_TRUE(loaded("libQt6Multimedia"));
    BeepSoundFile = savedBeep;

    // Built, with its empty card in Arial, and not yet shown.
    fmRVFEditor->EnsureBuilt();
    EXPECT_EQ(fmRVFEditor->Document()->defaultFont().family(), "Arial");
    EXPECT_TRUE(fmRVFEditor->btnSave->icon().isNull());
    fmRVFEditor->setAttribute(Qt::WA_DontShowOnScreen);
    fmRVFEditor->show();
    EXPECT_FALSE(fmRVFEditor->btnSave->icon().isNull());
    fmRVFEditor->hide();

    QList<QWidget*> shown = fmMain->findChildren<QWidget*>();
    shown.removeIf([](const QWidget* w) { return w->window() != fmMain; });
    shown.append(fmMain);
    EXPECT_GT(shown.size(), 100);
    for (const QWidget* w : std::as_const(shown)) {
        EXPECT_TRUE(w->styleSheet().isEmpty())
            << w->metaObject()->className() << ' ' << w->objectName().toStdString();
        EXPECT_EQ(w->style(), QApplication::style())
            << w->metaObject()->className() << ' ' << w->objectName().toStdString();
    }
    FinalizeModules();
}

// The main window's pages that start-up does not show (the course list, the notes, the
// exchange tab, the web upload frame) have no widgets until a click shows them; they
// then come whole, with their texts and wiring.
TEST(Startup, HiddenPagesOfTheMainWindowWaitForTheirFirstShow)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::LayOutLanguage(dir.path(), "Russian"));
    InitializeModules();
    SetAppDir(dir.path());
    fixtures::MakeSmallDatabase(DBDir);
    InitLanguage(dir.path());
    boxes.requests.clear(); // the language folder's warning before the program's folder is set
    CreateApplicationWindows();
    fmMain->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));

    const std::pair<const char*, QWidget*> pages[] = {
        {"fmCourseTV", fmCourseTV},
        {"tsECGConclusion", fmMain->tsECGConclusion},
        {"fmPHPServerSync", fmMain->fmPHPServerSync},
    };
    for (const auto& [name, page] : pages) {
        auto* lazy = dynamic_cast<IBuiltOnFirstNeed*>(page);
        ASSERT_NE(lazy, nullptr) << name;
        EXPECT_FALSE(lazy->IsBuilt()) << name;
        EXPECT_TRUE(page->findChildren<QWidget*>().isEmpty()) << name;
    }
    EXPECT_EQ(fmMain->CourseTV, nullptr);
    EXPECT_EQ(fmMain->rveRR, nullptr);
    // The exchange tab's page is built with the window: its size sets the split, so
    // the card fits beside the lists without a scroll bar.
    auto* card = fmMain->findChild<QWidget*>(QStringLiteral("Card"));
    ASSERT_NE(card, nullptr);
    auto* cardArea = qobject_cast<QScrollArea*>(card->parentWidget()->parentWidget());
    ASSERT_NE(cardArea, nullptr);
    EXPECT_FALSE(cardArea->horizontalScrollBar()->isVisible());
    EXPECT_GE(cardArea->viewport()->width(), card->minimumSizeHint().width());

    const auto clickTab = [](QTabWidget* tabs, QWidget* page) {
        const int i = tabs->indexOf(page);
        tabs->setTabVisible(i, true);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        return tabs->currentWidget() == page;
    };
    const auto lang = [](const char* key) { return GetLangText(QLatin1String(key), QString()); };

    // The notes, on the results tab.
    fixtures::ShowResultsTab();
    ASSERT_TRUE(clickTab(fmMain->pcResults, fmMain->tsECGConclusion));
    ASSERT_NE(fmMain->rveRR, nullptr);
    EXPECT_TRUE(fmMain->rveRR->isVisible());
    EXPECT_TRUE(fmMain->tbSaveRVE_RR->isEnabled());
    EXPECT_EQ(fmMain->tbSaveRVE_RR->text(), lang("mf.notes.btn1"));
    EXPECT_FALSE(fmMain->tbSaveRVE_RR->text().isEmpty());
    fmMain->PageControl1->setCurrentWidget(fmMain->TabSheet1);

    // The course list with its button, the exchange tab with it.
    ASSERT_TRUE(QTest::qWaitFor([] { return fmMain->sbPatientView->isVisible(); }, 3000));
    QTest::mouseClick(fmMain->sbPatientView, Qt::LeftButton);
    ASSERT_NE(fmMain->CourseTV, nullptr);
    EXPECT_EQ(fmMain->CourseTV, fmCourseTV->CourseTV);
    EXPECT_TRUE(fmMain->CourseTV->isVisible());
    EXPECT_GT(fmMain->CourseTV->TopLevelCount(), 0);
    EXPECT_EQ(fmCourseTV->lbl1->text(), lang("mf.l5"));
    EXPECT_EQ(fmCourseTV->lblPatientName->text(), fmMain->ENickName->text());
    // The seance list's name keeps the program's own font beside its bold caption.
    EXPECT_EQ(fmCourseTV->lblPatientName->font(), QApplication::font(fmCourseTV->lblPatientName));
    ASSERT_TRUE(clickTab(fmMain->PageControl1, fmMain->tsSyncPanel));
    ASSERT_NE(fmMain->SyncPanel->EPatientEMail, nullptr);
    EXPECT_TRUE(fmMain->SyncPanel->EPatientEMail->isVisible());
    EXPECT_EQ(fmMain->SyncPanel->btnSyncSend->text(), lang("Sync.B1"));
    EXPECT_FALSE(fmMain->SyncPanel->btnSyncSend->text().isEmpty());

    // The web upload frame, whose tab the program never shows.
    ASSERT_TRUE(clickTab(fmMain->PageControl1, fmMain->tsSolwen));
    ASSERT_NE(fmMain->fmPHPServerSync->btnSend, nullptr);
    EXPECT_TRUE(fmMain->fmPHPServerSync->btnSend->isVisible());
    EXPECT_EQ(fmMain->fmPHPServerSync->btnSend->text(), lang("PHPSync.btnSend"));
    EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).text.toStdString();
    FinalizeModules();
}

TEST(Startup, TheRROnlyDeviceTakesItsOwnSeanceWindows)
{
    // The stand-in drivers of the ECG and the RR-only device in the program folder:
    // each seance window opens its device and runs; the one that runs is closed again.
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    InitializeModules();
    QTemporaryDir dir;
    for (const char* driver : {"tressly.so", "qorvel_v2.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STANDIN_DIR "/ok/") + driver, dir.filePath(driver)))
            << "the stand-in drivers are built into " STANDIN_DIR;
    SetAppDir(dir.path());
    fixtures::MakeSmallDatabase(DBDir);
    CreateApplicationWindows();
    ISeanceWindows* seances = InstalledSeanceWindows();
    ASSERT_NE(seances, nullptr);
    const TDeviceKind savedKind = DeviceKind;
    const QString id = dir.filePath("Seance2024-03-03-09-00-00/");
    QDir().mkpath(id);
    enum Kind { Monitoring, Training, Game };
    struct Case {
        TDeviceKind device;
        Kind kind;
        QWidget* window;
    } cases[] = {
        {dtMini, Monitoring, fmTrainingMonMini}, {dtMini, Training, fmTrainingMini},
        {dtMini, Game, fmTrainingGameMini},      {dtECG, Monitoring, fmTrainingMon},
        {dtECG, Training, fmTraining},           {dtECG, Game, fmTrainingGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << int(c.device) << ", kind " << int(c.kind));
        DeviceKind = c.device;
        boxes.requests.clear();
        // Built by its first run, and whole when it shows.
        EXPECT_FALSE(dynamic_cast<IBuiltOnFirstNeed*>(c.window)->IsBuilt());
        QWidget* ran = nullptr;
        QString startText;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ran = w;
                if (auto* seance = qobject_cast<TSeanceWindow*>(w))
                    startText = seance->sbStart->text();
                w->close();
            }
        });
        poll.start(20);
        switch (c.kind) {
        case Monitoring:
            seances->ExecuteMonitoring(id, QStringLiteral("5"));
            break;
        case Training:
            seances->ExecuteTraining(id, QStringLiteral("5"), QStringLiteral("1"), 0.75f);
            break;
        case Game:
            seances->ExecuteGame(id, QStringLiteral("Player"));
            break;
        }
        poll.stop();
        EXPECT_EQ(ran, c.window) << (boxes.requests.isEmpty()
                                         ? std::string()
                                         : boxes.requests.first().text.toStdString());
        EXPECT_FALSE(startText.isEmpty());
    }
    DeviceKind = savedKind;
    FinalizeModules();
}

TEST(Startup, ASecondCopyOnTheSameDatabaseIsTurnedAway)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    SetApplicationTitle(QString()); // as at the program's start
    InitializeModules();
    QTemporaryDir dir;
    SetAppDir(dir.path());
    ASSERT_TRUE(QDir().mkpath(DBDir));
    const std::string folder = QDir(DBDir).absolutePath().toStdString();

    boxes.requests.clear();   // the language folder's own warning
    ipc::TFolderLock running; // the copy that started first
    ASSERT_EQ(running.TryLock(folder), ipc::TFolderLock::TResult::Locked);
    EXPECT_FALSE(LockDatabaseFolder());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].text.contains(QDir::toNativeSeparators(DBDir)));
    // Titled as every box of the program, though no main window exists yet (the
    // test program is not named as the online variant).
    EXPECT_TRUE(boxes.requests[0].caption.isEmpty());
    EXPECT_EQ(ApplicationTitle(), VariantCaption(false));

    running.Unlock();
    EXPECT_TRUE(LockDatabaseFolder());
    ipc::TFolderLock later;
    EXPECT_EQ(later.TryLock(folder), ipc::TFolderLock::TResult::HeldElsewhere);
    FinalizeModules(); // the program's end lets the folder go
    EXPECT_EQ(later.TryLock(folder), ipc::TFolderLock::TResult::Locked);
    EXPECT_EQ(boxes.requests.size(), 1);
}

// A program that cannot know its own folder tells so in an error box titled as every
// box, and initialises nothing that would be read from some other folder: no language
// table, no database or settings paths. (The program file started that way:
// test_program_file.cpp.)
TEST(Startup, WithoutItsOwnFolderTheProgramSaysSoAndInitialisesNothing)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    SetApplicationTitle(QString()); // as at the program's start
    FinalizeModules();
    EXPECT_FALSE(InitializeModules(QString()));
    EXPECT_TRUE(LangDir.isEmpty());
    EXPECT_TRUE(LangTable().isEmpty());
    EXPECT_EQ(DataTreeNotFoundNode(), nullptr);
    EXPECT_TRUE(AppDir.isEmpty());
    EXPECT_TRUE(DBDir.isEmpty());
    EXPECT_TRUE(OptionsFileName.isEmpty());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].caption.isEmpty());
    EXPECT_EQ(ApplicationTitle(), VariantCaption(false));
    // No table can be read: both languages the program ships.
    EXPECT_TRUE(boxes.requests[0].text.contains(u"/proc/self/exe не читается"))
        << boxes.requests[0].text.toStdString();
    EXPECT_TRUE(boxes.requests[0].text.contains(u"/proc/self/exe cannot be read"));
    FinalizeModules();

    // The program's own folder, as the running file names it.
    EXPECT_TRUE(InitializeModules());
    EXPECT_EQ(AppDir, QCoreApplication::applicationDirPath() + u'/');
    FinalizeModules();
}

TEST(Startup, QtsOwnTextsFollowTheInterfaceLanguage)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::LayOutLanguage(dir.path(), "Russian"));
    InitLanguage(dir.path());
    // The standard buttons of every message box.
    const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    const bool installed = InstallQtTranslations();
    PULVEX_REQUIRE(installed, "Qt's translations are not installed (qt6-translations-l10n)");
    EXPECT_EQ(yes(), QStringLiteral("&Да"));

    ASSERT_TRUE(fixtures::LayOutLanguage(dir.path(), "English"));
    InitLanguage(dir.path());
    EXPECT_TRUE(InstallQtTranslations());
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    FinalizeLanguage();
}

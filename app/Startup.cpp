#include "app/Startup.h"
#include "app/SeanceWindowsWiring.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "platform/ipc/FolderLock.h"
#include "review/ECGParameters.h"
#include "review/IVGSetupUnit.h"
#include "review/SessionInvalidRR.h"
#include "sessions/SessionWindows.h"
#include "sessions/TrainingCommon.h"
#include "sessions/fmNSConvertor.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmTrainingMini.h"
#include "sessions/game/fmTrainingGame.h"
#include "sessions/game/fmTrainingGameMini.h"
#include "sessions/monitor/fmTrainingMon.h"
#include "sessions/monitor/fmTrainingMonMini.h"
#include "shell/Paths.h"
#include "shell/TextTree.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/fmAlgorithmSetup.h"
#include "shell/options/Options.h"
#include "mainwindow/fmMain.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace pulvex {

namespace {
ipc::TFolderLock DatabaseFolderLock;
QTranslator* QtTranslator = nullptr;

void RemoveQtTranslations()
{
    if (!QtTranslator)
        return;
    QCoreApplication::removeTranslator(QtTranslator);
    delete QtTranslator;
    QtTranslator = nullptr;
}

template <typename TWindow> void DestroyWindow(TWindow*& window)
{
    delete window;
    window = nullptr;
}
} // namespace

bool InitializeModules()
{
    return InitializeModules(RunningProgramDir());
}

bool InitializeModules(const QString& programDir)
{
    if (programDir.isEmpty()) {
        SetAppDir(QString());
        SetApplicationTitle(VariantCaption(false));
        // No language table can be found without the folder: the text says it in both
        // languages the program ships.
        const QString text = GetLangText(
            QStringLiteral("app.msg.no_program_folder"),
            QStringLiteral("Не удаётся определить папку, в которой находится файл программы. "
                           "Программа будет закрыта.\n/proc/self/exe не читается, или папка "
                           "удалена.\n\nThe folder that holds the program file cannot be "
                           "determined. The program will close.\n/proc/self/exe cannot be read, "
                           "or the folder is gone."));
        // Also for the console or the service log of a machine set up without /proc.
        qCritical("%s", qUtf8Printable(text));
        ShowMessage(MsgKind::Error, QString(), text);
        return false;
    }
    // The tables load before any module that translates texts while it
    // initialises; their folder is searched from the program file's own folder.
    InitLanguage(programDir);
    InitTextTree();
    SetAppDir(programDir);
    // Every box takes the program's title, also those before the main window,
    // which sets the same title from the options it reads.
    SetApplicationTitle(VariantCaption(IsOnlineVariantProgram(OptionsFileName, ProgramFileName())));
    InitTrainingCommon();
    InstallQtTranslations();
    return true;
}

bool InstallQtTranslations()
{
    RemoveQtTranslations();
    // Qt's own texts (the standard buttons of the message boxes, the context menus
    // of the edits) follow the interface language; English needs nothing.
    if (LanguageName.compare(QStringLiteral("Russian"), Qt::CaseInsensitive) != 0)
        return true;
    auto* translator = new QTranslator;
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    QtTranslator = translator;
    return true;
}

bool LockDatabaseFolder()
{
    QDir().mkpath(DBDir);
    const auto result = DatabaseFolderLock.TryLock(
        QFile::encodeName(QDir(DBDir).absolutePath()).toStdString());
    if (result != ipc::TFolderLock::TResult::HeldElsewhere) {
        // A receive cut short last time is undone before any seance is read.
        RecoverSeanceUnpacks(SyncTempDir());
        return true; // a folder that cannot be opened is the database's own error to tell
    }
    ShowMessage(MsgKind::Error, QString(),
                SafeFormat(GetLangText("mf.msg.db_in_use",
                                       QStringLiteral("С базой данных в папке \"%s\" уже работает "
                                                      "другая копия программы. Эта копия "
                                                      "будет закрыта.")),
                           QDir::toNativeSeparators(DBDir)));
    return false;
}

void CreateApplicationWindows()
{
    // The settings key of the program stays "Tavix"; the title shown is the
    // variant's, set with the modules.
    QApplication::setApplicationName(QStringLiteral("Tavix"));
    // Empty, so no window title gets a name appended; boxes use our own title.
    QApplication::setApplicationDisplayName(QString());
    InstallProgramSeanceWindows();
    InstallProgramResultsView();
    fmMain = new TfmMain();
    // The main window has read the options; the monitoring-length dialog shows
    // their default length.
    DefaultMonitoringDuration = fmMain->Options.DefaultMonitoringDuration;
    CreateSessionWindows([] { fmTrainingMon = new TfmTrainingMon(); });
    // Owned by the main window, like the other small dialogs.
    fmAlgorithmSetup = new TfmAlgorithmSetup(fmMain);
    // Hidden and never shown: nothing offers the conversion.
    fmNSConvertor = new TfmNSConvertor();
    // The game is told the program's variant; both game windows open their mailboxes
    // now and keep them for the program's whole run.
    TfmTrainingGame::SetDeviceName(OnlineVariant ? QStringLiteral("Netvex")
                                                 : QStringLiteral("Pulvex"));
    fmTrainingGame = new TfmTrainingGame();
    // The results view asks for these by their globals: without them it would
    // never warn about suspicious intervals.
    fmSessionInvalidRR = new TfmSessionInvalidRR();
    // The RR-only windows: nothing selects their device, so they are never shown.
    fmTrainingMonMini = new TfmTrainingMonMini();
    fmTrainingGameMini = new TfmTrainingGameMini();
    fmTrainingMini = new TfmTrainingMini();
    fmECGParameters = new TfmECGParameters();
    fmIVGSetup = new TfmIVGSetup();
}

void FinalizeModules()
{
    DestroyWindow(fmIVGSetup);
    DestroyWindow(fmECGParameters);
    DestroyWindow(fmTrainingMini);
    DestroyWindow(fmTrainingGameMini);
    DestroyWindow(fmTrainingMonMini);
    DestroyWindow(fmSessionInvalidRR);
    DestroyWindow(fmTrainingGame);
    DestroyWindow(fmNSConvertor);
    DestroyWindow(fmTrainingMon);
    DestroySessionWindows();
    DestroyWindow(fmMain);
    DatabaseFolderLock.Unlock();
    RemoveQtTranslations();
    FinalizeTextTree();
    FinalizeLanguage();
}

} // namespace pulvex

// The modules are looked for beside the program and nowhere else, and a module that
// did not load is tried again at its next use. Test programs look in the built
// program's folder (tests/common/BuiltProgramModules.cpp); here, in folders of the
// test's own.
#include "common/ModuleFolder.h"
#include "common/NotAModule.h"

#include "platform/core/ProgramModule.h"
#include "platform/gui/SvgModule.h"
#include "platform/midi/MidiDevices.h"
#include "sessions/PlayBeep.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pulvex;

namespace {

int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

// A module file of another build, which names the right entry but hands out another
// table, is refused as a missing one is, before anything of it is called. First in
// this program: a module the program once found is kept for its whole run.
TEST(ProgramModules, AModuleOfAnotherBuildIsRefusedAsAMissingOneIs)
{
    const struct {
        const char* what;
        const char* file;
        const char* built; // as the reason names it
    } cases[] = {
        {"from before modules said their interface", STALE_UNNUMBERED_MODULE, "unnumbered"},
        {"built for another interface", STALE_OTHER_MODULE, "interface 0"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString module = dir.filePath(QStringLiteral("pulvex_midi_devices.so"));
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(c.file), module)) << c.what;
        test::ScopedModuleFolder scope(dir.path());
        std::string reason;
        EXPECT_EQ(LoadProgramModuleEntry("pulvex_midi_devices.so", "PulvexMidiDevices",
                                         kMidiDevicesInterface, &reason),
                  nullptr)
            << c.what;
        EXPECT_NE(reason.find(QFile::encodeName(module).toStdString()), std::string::npos)
            << c.what << ": " << reason;
        EXPECT_NE(reason.find("another version of the program"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.built), std::string::npos) << c.what << ": " << reason;
        // The program's own uses go on as without the module; the old table's first
        // entry, called as the new one, would crash.
        EXPECT_EQ(MidiDevices(), nullptr) << c.what;
        EXPECT_EQ(MakeRtMidiBackend(), nullptr) << c.what;
    }
}

// A module missing from the program's folder is missing, though the build's copy and
// the system's library path hold one; a file there that is no module is its own reason.
TEST(ProgramModules, OnlyTheProgramsFolderIsLookedIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::exists(PULVEX_APP_DIR "/pulvex_svg.so"));
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + '/';
    test::PutNotAModule(dir, "pulvex_printing.so");

    struct Case {
        const char* what;
        const char* file;
        const char* entry;
        std::string reasonNames; // the file the reason is about
    } cases[] = {
        {"a module the build made", "pulvex_svg.so", "PulvexPaintSvg", folder + "pulvex_svg.so"},
        {"a library of the system", "libm.so.6", "cos", folder + "libm.so.6"},
        {"no module", "pulvex_printing.so", "PulvexPrinting", folder + "pulvex_printing.so"},
    };
    test::ScopedModuleFolder scope(dir.path());
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(LoadProgramModuleEntry(c.file, c.entry, kSvgModuleInterface, &reason), nullptr)
            << c.what;
        EXPECT_NE(reason.find(c.reasonNames), std::string::npos) << c.what << ": " << reason;
    }

    // With the program's folder unknown, a bare name is not handed to the loader's search.
    SetProgramModuleFolder({});
    std::string reason;
    EXPECT_EQ(LoadProgramModuleEntry("libm.so.6", "cos", kSvgModuleInterface, &reason), nullptr);
    EXPECT_NE(reason.find("libm.so.6"), std::string::npos) << reason;

    // The module copied in beside the program loads.
    SetProgramModuleFolder(folder);
    ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/pulvex_svg.so", dir.filePath("pulvex_svg.so")));
    EXPECT_NE(
        LoadProgramModuleEntry("pulvex_svg.so", "PulvexPaintSvg", kSvgModuleInterface, &reason),
        nullptr)
        << reason;
}

// Every module that did not load is tried again at its next use: one put back beside
// the program is found without a restart.
TEST(ProgramModules, AFailedLoadIsTriedAgainAtTheNextUse)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString savedBeep = BeepSoundFile;
    BeepSoundFile = QStringLiteral(PULVEX_APP_DIR "/Sounds/beep004.wav");
    ASSERT_TRUE(QFile::exists(BeepSoundFile));
    const int threads = ThreadCount();
    const struct {
        const char* what;
        std::function<bool()> use;
    } cases[] = {
        {"the MIDI devices", [] { return MidiDevices() != nullptr; }},
        {"the beep's player", [] { return PlayBeep(); }},
    };
    for (const auto& c : cases) {
        {
            test::ScopedModuleFolder scope(empty.path());
            EXPECT_FALSE(c.use()) << c.what;
        }
        EXPECT_TRUE(c.use()) << c.what;
    }
    // The player reads the beep on a thread of its own: the test waits for it to end,
    // or the leak check at exit would find the read in flight. A sound system that keeps
    // threads of its own only makes the wait run out.
    static_cast<void>(QTest::qWaitFor([&] { return ThreadCount() <= threads; }, 10000));
    BeepSoundFile = savedBeep;
}

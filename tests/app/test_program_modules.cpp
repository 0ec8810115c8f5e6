// The modules are looked for beside the program and nowhere else, and a module that
// did not load is tried again at its next use. Test programs look in the built
// program's folder (tests/common/BuiltProgramModules.cpp); here, in folders of the
// test's own.
#include "common/ModuleFolder.h"
#include "common/NotAModule.h"

#include "platform/core/ProgramModule.h"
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
        EXPECT_EQ(LoadProgramModuleEntry(c.file, c.entry, &reason), nullptr) << c.what;
        EXPECT_NE(reason.find(c.reasonNames), std::string::npos) << c.what << ": " << reason;
    }

    // With the program's folder unknown, a bare name is not handed to the loader's search.
    SetProgramModuleFolder({});
    std::string reason;
    EXPECT_EQ(LoadProgramModuleEntry("libm.so.6", "cos", &reason), nullptr);
    EXPECT_NE(reason.find("libm.so.6"), std::string::npos) << reason;

    // The module copied in beside the program loads.
    SetProgramModuleFolder(folder);
    ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/pulvex_svg.so", dir.filePath("pulvex_svg.so")));
    EXPECT_NE(LoadProgramModuleEntry("pulvex_svg.so", "PulvexPaintSvg", &reason), nullptr)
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

// The built qorvel_v3.so, loaded the way the host loads it: from a folder of its own, over
// the simulator chosen through the environment.

#include "driver/QorvelApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qorvel_so_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
        FPrevious = fs::current_path();
        fs::current_path(FFolder);
        ::setenv("QORVEL3_SIMULATOR", "speed=4", 1);
    }

    void TearDown() override
    {
        ::unsetenv("QORVEL3_SIMULATOR");
        fs::current_path(FPrevious);
        fs::remove_all(FFolder);
    }

    // A copy of the built library under this name.
    fs::path Copy(const std::string& name)
    {
        fs::path target = FFolder / name;
        fs::copy_file(fs::path(PULVEX_APP_DIR) / QorvelLibraryFileName, target);
        return target;
    }

    std::string Log(const std::string& name)
    {
        std::ifstream file(FFolder / name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path FFolder;
    fs::path FPrevious;
};

template <typename T> T Bind(void* library, const char* name)
{
    return reinterpret_cast<T>(dlsym(library, name));
}

TEST_F(SharedLibrary, StreamsTheSimulatedPulseOximeter)
{
    void* library = dlopen(Copy("qorvel_v3.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto open = Bind<TDLLOpen>(library, "Open");
    auto close = Bind<TDLLClose>(library, "Close");
    auto start = Bind<TDLLStart>(library, "Start");
    auto stop = Bind<TDLLStop>(library, "Stop");
    auto read = Bind<TDLLRead>(library, "Read");
    ASSERT_TRUE(open && close && start && stop && read);
    EXPECT_NE(dlsym(library, "QueryDevice"), nullptr);
    EXPECT_NE(dlsym(library, "QueryChannel"), nullptr);
    // Nothing but the seven exports.
    EXPECT_EQ(dlsym(library, "_ZN6qorvel4OpenEPKc"), nullptr);
    EXPECT_EQ(dlsym(library, "FT_Read"), nullptr);

    TQorvelHandle handle = open(nullptr);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(start(handle, QorvelPulseChannelMask) & 0xFF, 1);
    std::int64_t expected = 0;
    std::size_t frames = 0;
    float low = 4095, high = 0;
    // Past the counter's wrap, however slow a loaded machine makes the data thread.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames <= 4200 && std::chrono::steady_clock::now() < until) {
        while (PDataFrame frame = read(handle)) {
            ASSERT_EQ(frame->Cycles, expected);
            ASSERT_EQ(frame->Values[0], static_cast<float>((expected + 1) % 4096));
            low = std::min(low, frame->Values[1]);
            high = std::max(high, frame->Values[1]);
            ASSERT_TRUE(std::isnan(frame->Values[2]));
            ++expected;
            ++frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the host's timer
    }
    EXPECT_EQ(stop(handle) & 0xFF, 1);
    EXPECT_EQ(close(handle) & 0xFF, 1);
    EXPECT_EQ(dlclose(library), 0);
    EXPECT_GT(frames, 4200u);      // 4000 frames/s at speed 4
    EXPECT_GT(high - low, 400.0f); // a pulse wave, not a flat line

    std::string log = Log("qorvel_v3_0.log");
    EXPECT_NE(log.find("Device 0 open success\n"), std::string::npos) << log;
    EXPECT_NE(log.find("- frames lost due to synchronization problems: 0\n"), std::string::npos);
    EXPECT_NE(log.find("- frames lost due to buffer overflow: 0\n"), std::string::npos);
}

TEST_F(SharedLibrary, UnderAnotherNameEveryExportFailsAndNothingIsLogged)
{
    void* library = dlopen(Copy("qorvel_v4.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto open = Bind<TDLLOpen>(library, "Open");
    auto start = Bind<TDLLStart>(library, "Start");
    auto close = Bind<TDLLClose>(library, "Close");
    ASSERT_TRUE(open && start && close);
    EXPECT_EQ(open(nullptr), nullptr);
    EXPECT_EQ(start(nullptr, 3), 0);
    EXPECT_EQ(close(nullptr), 0);
    dlclose(library);
    for (const auto& entry : fs::directory_iterator(FFolder))
        EXPECT_NE(entry.path().extension(), ".log") << entry.path();
}

} // namespace

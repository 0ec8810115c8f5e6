#include "DriverFixture.h"

#include "platform/ipc/NamedLock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

void TDriverFixture::SetUp()
{
    char pattern[] = "/tmp/qorvel_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FFolder = pattern;
    FPrevious = std::filesystem::current_path();
    std::filesystem::current_path(FFolder);
    ipc::SetNamedLockFolder(FFolder.string());
    ::unsetenv("QORVEL3_SIMULATOR");
}

void TDriverFixture::TearDown()
{
    qorvel::Detach();
    d2xx::ClearSimulatorConfig();
    std::filesystem::current_path(FPrevious);
    ipc::SetNamedLockFolder({});
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

void TDriverFixture::Load(const std::string& simulator)
{
    d2xx::TSimulatorConfig config;
    std::string error;
    ASSERT_TRUE(d2xx::ParseSimulatorConfig(simulator, config, &error)) << error;
    d2xx::SetSimulatorConfig(config);
    ASSERT_TRUE(qorvel::Attach("/opt/Pulvex/qorvel_v3.so"));
}

std::vector<std::string> TDriverFixture::LogLines() const
{
    std::ifstream file(FFolder / "qorvel_v3_0.log", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> lines;
    std::string all = text.str();
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(all.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> TDriverFixture::LogAfterLoad() const
{
    auto lines = LogLines();
    if (!lines.empty())
        lines.erase(lines.begin());
    return lines;
}

namespace {

bool LineMatches(const std::string& pattern, const std::string& line)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '#') {
            std::size_t digits = 0;
            while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) {
                ++j;
                ++digits;
            }
            if (digits == 0)
                return false;
            ++i;
            continue;
        }
        if (j >= line.size() || line[j] != pattern[i])
            return false;
        ++i;
        ++j;
    }
    return j == line.size();
}

std::string Show(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "  " + line + "\n";
    return text;
}

} // namespace

::testing::AssertionResult LinesMatch(const std::vector<std::string>& expected,
                                      const std::vector<std::string>& actual)
{
    bool same = expected.size() == actual.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = LineMatches(expected[i], actual[i]);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected:\n"
                                         << Show(expected) << "actual:\n"
                                         << Show(actual);
}

std::vector<std::string> HostLinesFirst(std::vector<std::string> lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.size() < 14 || line.compare(line.size() - 14, 14, " Start success") != 0)
            continue;
        std::string device = line.substr(0, line.size() - 14);
        for (std::size_t j = 0; j < i; ++j) {
            if (lines[j] == device + " entering data thread") {
                std::string moved = line;
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(j), moved);
                break;
            }
        }
    }
    return lines;
}

bool TDriverFixture::WaitForLine(const std::string& line, int timeoutMs) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const auto& logged : LogLines())
            if (logged == line)
                return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool AllOnes(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == 0xFFFFFFFFu;
}

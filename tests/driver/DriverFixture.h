#pragma once
// A driver loaded in process over the simulated device, in a temporary current folder
// (where the log goes) with its own lock folder.

#include "driver/QorvelDriver.h"
#include "platform/d2xx/SimulatorConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class TDriverFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the simulator (text form of QORVEL3_SIMULATOR) and loads the driver.
    void Load(const std::string& simulator = "1");
    std::vector<std::string> LogLines() const;
    // The log without its first line (the load time).
    std::vector<std::string> LogAfterLoad() const;
    std::filesystem::path Folder() const { return FFolder; }
    // Waits (at most timeoutMs) until the log holds a line equal to this one.
    bool WaitForLine(const std::string& line, int timeoutMs) const;

private:
    std::filesystem::path FFolder;
    std::filesystem::path FPrevious;
};

// Each expected line matches its actual line literally, except that "#" stands for a run
// of digits. On a mismatch the whole log is shown.
::testing::AssertionResult LinesMatch(const std::vector<std::string>& expected,
                                      const std::vector<std::string>& actual);

// The host logs "Start success" after creating the thread, which may log first; put that
// line before the thread's first line so that logs compare line by line.
std::vector<std::string> HostLinesFirst(std::vector<std::string> lines);

// True when every byte of the float is all ones (the fill of unused channels).
bool AllOnes(float value);

/*
 * Parses options text and checks that ApplyOptions moves the values into the program's globals.
 */
#include "mainwindow/ApplyOptions.h"

#include "acquisition/analysis/RROptions.h"
#include "acquisition/devices/DeviceBase.h"
#include "shell/Paths.h"

#include <gtest/gtest.h>

using namespace pulvex;

namespace {
// Ends with a slash, so sound paths come out as App + "Sounds/…".
const QString App = "/opt/Pulvex/";

TOptions Parse(const QByteArray& bytes)
{
    return ParseOptions(SplitOptionsText(bytes), App, "Pulvex");
}
} // namespace

TEST(Options, ApplyHandsTheValuesToTheProgram)
{
    // Set first so the test can see that applying ECG_QVL clears it.
    IsECGDeviceL = true;
    TOptions o = Parse("DeviceType=ECG_QVL\nRR_Bad_Min=250\nEmulationDevice=1\nExportCheckRR=0\n");
    ApplyOptions(o);
    EXPECT_EQ(DeviceKind, dtECG);
    EXPECT_FALSE(IsECGDeviceL);
    // The 250 ms in the text is stored as 0.25 s.
    EXPECT_FLOAT_EQ(RR_Bad_Min, 0.25f);
    EXPECT_TRUE(IsEmulationDevice);
    EXPECT_FALSE(ExportCheckRR);
    EXPECT_EQ(BeepSoundFile, App + "Sounds/beep004.wav");
    // A pulse oximeter leaves the ECG variant switch as it was.
    ApplyOptions(Parse("DeviceType=PPG\n"));
    EXPECT_EQ(DeviceKind, dtPPG);
    EXPECT_FALSE(IsECGDeviceL);
    SetEmulationDevice(false);
    EXPECT_FALSE(IsEmulationDevice);
    // A default TOptions selects ECG and turns the RR export check back on.
    ApplyOptions(TOptions{});
    EXPECT_EQ(DeviceKind, dtECG);
    EXPECT_TRUE(ExportCheckRR);
}

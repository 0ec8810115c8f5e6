#include "shell/options/Options.h"

#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "shell/Errors.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {
const QString App = "/opt/Pulvex/";

TOptions Parse(const QByteArray& bytes, const QString& exe = "Pulvex")
{
    return ParseOptions(SplitOptionsText(bytes), App, exe);
}
} // namespace

TEST(Options, NoFileKeepsEveryDefaultAndTheOximeterVariant)
{
    QTemporaryDir dir;
    QStringList cfg{"stale"};
    const TOptions o = ReadOptionsFile(dir.filePath("options.ini"), App, "NETVEX.EXE", &cfg);
    EXPECT_FALSE(o.FileExists);
    EXPECT_TRUE(cfg.isEmpty());
    EXPECT_EQ(o.BeepSoundFile, "");
    EXPECT_FALSE(o.OnlineVariant);
    EXPECT_FALSE(o.IsEmulationDevice);
    EXPECT_FALSE(o.IsDeviceWriteEmuData);
    EXPECT_TRUE(o.ExportCheckRR);
    EXPECT_FLOAT_EQ(o.RR_Bad_Min, 0.3f);
    EXPECT_FLOAT_EQ(o.RR_Bad_Max, 1.7f);
    EXPECT_TRUE(o.DeviceIsECG);
    EXPECT_FALSE(o.IsECGDeviceL.has_value());
    EXPECT_EQ(o.DefaultMonitoringDuration, "");
}

TEST(Options, EmptyFileGivesTheFileDefaults)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("options.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const TOptions o = ReadOptionsFile(f.fileName(), App, "Pulvex");
    EXPECT_TRUE(o.FileExists);
    EXPECT_FALSE(o.ExportCheckRR);
    EXPECT_FALSE(o.DeviceIsECG);
    EXPECT_FALSE(o.IsECGDeviceL.has_value());
    EXPECT_EQ(o.BeepSoundFile, App + "Sounds/beep004.wav");
    EXPECT_FLOAT_EQ(o.RR_Bad_Min, 0.3f);
    EXPECT_FLOAT_EQ(o.RR_Bad_Max, 1.7f);
    EXPECT_EQ(o.DefaultMonitoringDuration, "");
}

TEST(Options, FlagsAreOnlyExactlyOne)
{
    struct Row { const char* value; bool on; } rows[] = {
        {"1", true}, {" 1", false}, {"1 ", false}, {"0", false}, {"true", false}, {"", false}};
    for (const auto& r : rows) {
        for (const char* key : {"EmulationDevice", "DeviceWriteEmuData", "ExportCheckRR"}) {
            const TOptions o = Parse(QByteArray(key) + "=" + r.value + "\r\n");
            const bool got = QByteArray(key) == "EmulationDevice"      ? o.IsEmulationDevice
                             : QByteArray(key) == "DeviceWriteEmuData" ? o.IsDeviceWriteEmuData
                                                                       : o.ExportCheckRR;
            EXPECT_EQ(got, r.on) << key << "=" << r.value;
        }
    }
}

TEST(Options, RRLimitsAreWholeMillisecondsElseDefault)
{
    struct Row { const char* line; float min; float max; } rows[] = {
        {"RR_Bad_Min=250", 0.25f, 1.7f},  {"RR_Bad_Min=0.25", 0.3f, 1.7f},
        {"RR_Bad_Max=2000", 0.3f, 2.0f},  {"RR_Bad_Max=abc", 0.3f, 1.7f},
        {"RR_Bad_Max=", 0.3f, 1.7f},      {"rr_bad_min=400", 0.4f, 1.7f},
        {"RR_Bad_Min=99999999999999", 0.3f, 1.7f}};
    for (const auto& r : rows) {
        const TOptions o = Parse(r.line);
        EXPECT_FLOAT_EQ(o.RR_Bad_Min, r.min) << r.line;
        EXPECT_FLOAT_EQ(o.RR_Bad_Max, r.max) << r.line;
    }
}

TEST(Options, DeviceType)
{
    struct Row { const char* value; bool ecg; int devL; } rows[] = {
        {"ECG_QVL", true, 0}, {"ECG_QVL_L", true, 1}, {"ecg_qvl_l", true, 1},
        {"PPG", false, -1},   {"", false, -1},        {" ECG_QVL", false, -1}};
    for (const auto& r : rows) {
        const TOptions o = Parse(QByteArray("DeviceType=") + r.value);
        EXPECT_EQ(o.DeviceIsECG, r.ecg) << r.value;
        EXPECT_EQ(o.IsECGDeviceL.has_value() ? int(*o.IsECGDeviceL) : -1, r.devL) << r.value;
    }
}

TEST(Options, BeepSoundAndDefSesTime)
{
    const TOptions o = Parse("BeepSound=  ding.wav  \nDefSesTime= 05:00 \n");
    EXPECT_EQ(o.BeepSoundFile, App + "Sounds/ding.wav");
    EXPECT_EQ(o.DefaultMonitoringDuration, " 05:00 ");
}

TEST(Options, FirstMatchingLineWinsAndValueIsTheRestAfterTheFirstEquals)
{
    const QStringList lines = SplitOptionsText("a=1\nDefSesTime=x=y\ndefsestime=z\n");
    EXPECT_EQ(OptionsValue(lines, "DEFSESTIME"), "x=y");
    EXPECT_EQ(OptionsValue(lines, "missing"), "");
    EXPECT_EQ(OptionsValue(lines, " a"), "");
}

TEST(Options, WindowsTextWithAnyLineEnds)
{
    const QByteArray text = "BeepSound=" + ToCp1251(QStringLiteral("звук.wav")) +
                            "\rRR_Bad_Min=200\r\nRR_Bad_Max=1500\nDeviceType=ECG_QVL";
    const TOptions o = Parse(text);
    EXPECT_EQ(o.BeepSoundFile, App + QStringLiteral("Sounds/звук.wav"));
    EXPECT_FLOAT_EQ(o.RR_Bad_Min, 0.2f);
    EXPECT_FLOAT_EQ(o.RR_Bad_Max, 1.5f);
    EXPECT_TRUE(o.DeviceIsECG);
    EXPECT_EQ(SplitOptionsText("a\r\n\r\nb\r").size(), 3);
}

TEST(Options, OnlineVariantName)
{
    struct Row { const char* name; bool online; } rows[] = {
        {"Netvex", true}, {"netvex", true}, {"NETVEX.EXE", true}, {"Netvex.exe", true},
        {"/opt/x/Netvex", true}, {"Pulvex", false}, {"Netvex2", false}, {"Netvex.sh", false},
        {"", false}};
    for (const auto& r : rows)
        EXPECT_EQ(IsOnlineVariantName(r.name), r.online) << r.name;
    EXPECT_TRUE(Parse("", "NETVEX").OnlineVariant);
    EXPECT_FALSE(Parse("", "Pulvex").OnlineVariant);
}

TEST(Options, UnreadableFileIsAnError)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("options.ini");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile::setPermissions(name, QFileDevice::Permissions());
    if (QFile(name).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running as a user who reads every file";
    EXPECT_THROW(ReadOptionsFile(name, App, "Pulvex"), EFileError);
}

TEST(Options, AFileOfMegabytesIsTooLarge)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("options.ini");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DeviceType=PPG\r\n");
    ASSERT_TRUE(f.resize(kMaxSettingsFileSize + 1));
    f.close();
    try {
        ReadOptionsFile(name, App, "Pulvex");
        ADD_FAILURE() << "read";
    } catch (const EFileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("слишком велик"))) << e.what();
    }
}


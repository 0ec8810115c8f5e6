#include "shell/options/Options.h"

#include "platform/core/TextLines.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "shell/Errors.h"
#include "shell/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace pulvex {

bool OnlineVariant = false;
bool ExportCheckRR = true;
QChar DecimalSeparator = u'.';

QStringList SplitOptionsText(const QByteArray& bytes)
{
    return SplitTextLines(FromCp1251(bytes));
}

QString OptionsValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && SameText(line.left(eq), name))
            return line.mid(eq + 1);
    }
    return {};
}

bool IsOnlineVariantName(const QString& programFileName)
{
    const QString name = QFileInfo(programFileName).fileName();
    return SameText(name, QStringLiteral("Netvex")) || SameText(name, QStringLiteral("Netvex.exe"));
}

QString ProgramFileName()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return QFileInfo(QFile::decodeName(QByteArray(buf, int(n)))).fileName();
}

TOptions ParseOptions(const QStringList& lines, const QString& appDir,
                      const QString& programFileName)
{
    TOptions o;
    o.FileExists = true;
    QString beep = Trim(OptionsValue(lines, QStringLiteral("BeepSound")));
    if (beep.isEmpty())
        beep = QStringLiteral("beep004.wav");
    o.BeepSoundFile = appDir + QStringLiteral("Sounds/") + beep;
    o.OnlineVariant = IsOnlineVariantName(programFileName);
    // Exactly "1": no trimming, so " 1" is off.
    const auto flag = [&](const char* key) {
        return OptionsValue(lines, QLatin1String(key)) == QLatin1String("1");
    };
    o.IsEmulationDevice = flag("EmulationDevice");
    o.IsDeviceWriteEmuData = flag("DeviceWriteEmuData");
    o.ExportCheckRR = flag("ExportCheckRR");
    // Whole milliseconds; anything else keeps the default.
    o.RR_Bad_Min = float(StrToIntDef(OptionsValue(lines, QStringLiteral("RR_Bad_Min")), 300) * 0.001);
    o.RR_Bad_Max = float(StrToIntDef(OptionsValue(lines, QStringLiteral("RR_Bad_Max")), 1700) * 0.001);
    const QString device = OptionsValue(lines, QStringLiteral("DeviceType"));
    if (SameText(device, QStringLiteral("ECG_QVL"))) {
        o.DeviceIsECG = true;
        o.IsECGDeviceL = false;
    } else if (SameText(device, QStringLiteral("ECG_QVL_L"))) {
        o.DeviceIsECG = true;
        o.IsECGDeviceL = true;
    } else {
        o.DeviceIsECG = false;
    }
    o.DefaultMonitoringDuration = OptionsValue(lines, QStringLiteral("DefSesTime"));
    return o;
}

bool IsOnlineVariantProgram(const QString& optionsFileName, const QString& programFileName)
{
    return QFileInfo(optionsFileName).isFile() && IsOnlineVariantName(programFileName);
}

TOptions ReadOptionsFile(const QString& fileName, const QString& appDir,
                         const QString& programFileName, QStringList* cfgFile)
{
    if (cfgFile)
        cfgFile->clear();
    if (!QFileInfo(fileName).isFile())
        return {};
    QByteArray bytes;
    QString error;
    if (!ReadSettingsFile(fileName, bytes, &error))
        throw EFileError(error);
    const QStringList lines = SplitOptionsText(bytes);
    if (cfgFile)
        *cfgFile = lines;
    return ParseOptions(lines, appDir, programFileName);
}



} // namespace pulvex

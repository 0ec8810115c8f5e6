#pragma once
// The options file "options.ini" of the program folder and the option values it
// sets for the whole program. Read once while the main window is created.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace pulvex {

// Shell-wide option values; their initial values are those of a program
// without an options file.
extern bool OnlineVariant;
extern bool ExportCheckRR;
// Decimal separator of numbers shown to the user; stored numbers always use ".".
extern QChar DecimalSeparator;

// Every value the options reader produces. Defaults are the values without a file.
struct TOptions {
    bool FileExists = false;
    QString BeepSoundFile;
    bool OnlineVariant = false;
    bool IsEmulationDevice = false;
    bool IsDeviceWriteEmuData = false;
    bool ExportCheckRR = true;
    float RR_Bad_Min = 0.3f; // seconds
    float RR_Bad_Max = 1.7f; // seconds
    bool DeviceIsECG = true; // DeviceKind: dtECG when true, else dtPPG
    // Set only by "ECG_QVL" (false) and "ECG_QVL_L" (true); otherwise the switch keeps its value.
    std::optional<bool> IsECGDeviceL;
    QString DefaultMonitoringDuration;
};

// Windows-1251 text split at CR LF, LF or CR.
QStringList SplitOptionsText(const QByteArray& bytes);
// The value of the first Name=Value line whose name matches (letter case ignored); empty when absent.
QString OptionsValue(const QStringList& lines, const QString& name);
// The online variant is the program file named "Netvex" (or "Netvex.exe"), in any letter case.
bool IsOnlineVariantName(const QString& programFileName);
// The variant the options reader will find, known before it runs: the online
// variant's name counts only beside an options file.
bool IsOnlineVariantProgram(const QString& optionsFileName, const QString& programFileName);
// The file name of the running program, without its folder (a hard link keeps its own name).
QString ProgramFileName();

// Parses the lines of an existing options file.
TOptions ParseOptions(const QStringList& lines, const QString& appDir,
                      const QString& programFileName);
// Reads `fileName`: without the file every value keeps its default, the variant
// included. `cfgFile` receives the file's lines (empty without a file).
// Throws EFileError when the file exists but cannot be read.
TOptions ReadOptionsFile(const QString& fileName, const QString& appDir,
                         const QString& programFileName, QStringList* cfgFile = nullptr);


} // namespace pulvex

#pragma once
// The program folder and the paths derived from it, the globals that carry
// values between windows, and the number and time texts of records.
#include <QDateTime>
#include <QString>
#include <sys/types.h>

namespace pulvex {

// The folder of the running program file, ending in "/".
extern QString AppDir;
// AppDir + "DB/".
extern QString DBDir;
// AppDir + "options.ini".
extern QString OptionsFileName;

extern QString BeepSoundFile;
extern QDateTime SeanceStartTime;

// The folder of the running program file, ending in "/"; empty when it cannot be
// known. Never the current folder in its place.
QString RunningProgramDir();
// Computes the three paths from the running executable; called once at start-up.
// False, the paths left empty, when the program's folder cannot be known.
bool InitPaths();
// Points the paths at another program folder (tests, tools); an empty one leaves
// them empty.
void SetAppDir(const QString& dir);

QString FloatToShortText(float x);
QString FloatToDotText(float x);
// Same general format for a double (no narrowing), for callers that store doubles.
QString DoubleToDotText(double x);
// DoubleToDotText's characters written to out, which holds kDotTextMax of them; returns the end.
// For loops over many numbers, where a QString each would cost more than the digits.
constexpr int kDotTextMax = 32;
char* DoubleToDotChars(double x, char* out);
float DotTextToFloatDef(const QString& s, float def);
// Locale-free parse of the same syntax; false when s is not a number.
bool TryDotTextToDouble(const QString& s, double& value);
QString NormalizeMinSecText(const QString& s);
int MinSecTextToSeconds(const QString& s);
QString MakeValidFileName(const QString& s);

struct ProcessInfo {
    pid_t pid = -1;
};
// Starts FileName with Params (split as a command line) in FileName's folder,
// without inheriting descriptors. The caller keeps pid and reaps it.
bool RunProgram(const QString& fileName, const QString& params, ProcessInfo& info);

} // namespace pulvex

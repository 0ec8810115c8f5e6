#include "shell/Paths.h"

#include "platform/core/DataFiles.h"
#include "platform/core/ProgramModule.h"
#include "platform/core/RtlText.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <spawn.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pulvex {

QString AppDir;
QString DBDir;
QString OptionsFileName;
QString BeepSoundFile;
QDateTime SeanceStartTime;

void SetAppDir(const QString& dir)
{
    // An empty folder would resolve to the current one.
    if (dir.isEmpty()) {
        AppDir.clear();
        DBDir.clear();
        OptionsFileName.clear();
        SetPrivateRoot(QString());
        return;
    }
    AppDir = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    if (!AppDir.endsWith(u'/'))
        AppDir += u'/';
    DBDir = AppDir + QStringLiteral("DB/");
    OptionsFileName = AppDir + QStringLiteral("options.ini");
    SetPrivateRoot(AppDir);
}

QString RunningProgramDir()
{
    return QFile::decodeName(QByteArray::fromStdString(RunningProgramFolder()));
}

bool InitPaths()
{
    SetAppDir(RunningProgramDir());
    return !AppDir.isEmpty();
}

QString FloatToShortText(float x)
{
    // Compared in double: the float nearest 0.000001 lies below it.
    if (double(x) < 0.000001)
        return QStringLiteral("0");
    return Trim(FormatFixed(double(x), x > 1.0f ? 1 : 3));
}

char* DoubleToDotChars(double x, char* out)
{
    auto put = [&out](std::string_view t) { out = std::copy(t.begin(), t.end(), out); };
    if (std::isnan(x)) {
        put("NAN");
        return out;
    }
    if (std::isinf(x)) {
        put(x > 0 ? "INF" : "-INF");
        return out;
    }
    if (x == 0) {
        put("0");
        return out;
    }
    // 15 significant digits, as the original's general format of an extended value.
    char sci[32];
    const char* end =
        std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific, 14).ptr;
    // sci: d.dddddddddddddde[+-]XX
    char mant[15];
    mant[0] = sci[0];
    std::copy(sci + 2, sci + 16, mant + 1);
    int exp10 = 0;
    std::from_chars(sci[17] == '+' ? sci + 18 : sci + 17, end, exp10);
    int len = 15;
    while (len > 1 && mant[len - 1] == '0')
        --len;
    const std::string_view m(mant, size_t(len));
    if (x < 0)
        put("-");
    // Fixed notation from 0.0001 (after rounding to 15 digits) up to 15 integer
    // digits; the general format switches to an exponent below that, not at 0.00001.
    const bool fixed = exp10 < 15 && exp10 >= -4;
    if (fixed) {
        if (exp10 < 0) {
            put("0.");
            out = std::fill_n(out, -exp10 - 1, '0');
            put(m);
        } else if (exp10 + 1 >= len) {
            put(m);
            out = std::fill_n(out, exp10 + 1 - len, '0');
        } else {
            put(m.substr(0, size_t(exp10 + 1)));
            put(".");
            put(m.substr(size_t(exp10 + 1)));
        }
    } else {
        put(m.substr(0, 1));
        if (len > 1) {
            put(".");
            put(m.substr(1));
        }
        put("E");
        out = std::to_chars(out, out + 8, exp10).ptr;
    }
    return out;
}

QString DoubleToDotText(double x)
{
    char buf[kDotTextMax];
    return QString::fromLatin1(buf, DoubleToDotChars(x, buf) - buf);
}

QString FloatToDotText(float x)
{
    return DoubleToDotText(double(x));
}

bool TryDotTextToDouble(const QString& s, double& value)
{
    const QString t = Trim(s);
    if (t.isEmpty())
        return false;
    std::string a;
    a.reserve(size_t(t.size()));
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'e' || u == u'E' || u == u'+' ||
              u == u'-'))
            return false;
        a += char(u);
    }
    size_t start = 0;
    bool neg = false;
    if (a[0] == '+' || a[0] == '-') {
        neg = a[0] == '-';
        start = 1;
    }
    if (start >= a.size() || a[start] == '+' || a[start] == '-')
        return false;
    double v = 0;
    const auto res = std::from_chars(a.data() + start, a.data() + a.size(), v);
    if (res.ec != std::errc() || res.ptr != a.data() + a.size())
        return false;
    value = neg ? -v : v;
    return true;
}

float DotTextToFloatDef(const QString& s, float def)
{
    double v;
    if (!TryDotTextToDouble(s, v))
        return def;
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        return def;
    return float(v);
}

QString NormalizeMinSecText(const QString& s)
{
    QString r = s.size() >= 5 ? s : QStringLiteral("00:00");
    for (int i : {0, 1, 3, 4})
        if (r[i] == u' ')
            r[i] = u'0';
    return r;
}

int MinSecTextToSeconds(const QString& s)
{
    if (s.size() <= 4)
        return 0;
    const int m = StrToIntDef(s.mid(0, 2), 0);
    const int sec = StrToIntDef(s.mid(3, 2), 0);
    return m * 60 + sec;
}

QString MakeValidFileName(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        const char16_t u = c.unicode();
        // Control characters too: a NUL would cut the path short here.
        if (u < 0x20 || u == u'"' || u == u'*' || u == u'/' || u == u':' || u == u'<' ||
            u == u'>' || u == u'?' || u == u'\\' || u == u'|')
            c = u'_';
    }
    return r;
}

bool RunProgram(const QString& fileName, const QString& params, ProcessInfo& info)
{
    info.pid = -1;
    // The child changes folder before the program is looked up: a relative name would then
    // be sought from the program's own folder.
    const QFileInfo program(fileName);
    const QByteArray path = QFile::encodeName(program.absoluteFilePath());
    std::vector<QByteArray> args{path};
    for (const QString& a : QProcess::splitCommand(params))
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(program.absolutePath());
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    info.pid = pid;
    return true;
}

} // namespace pulvex

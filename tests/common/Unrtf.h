#pragma once
// unrtf, an independent RTF reader the tests check the program's files with.
#include "common/Requirements.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

namespace pulvex::test {

inline QString UnrtfProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("unrtf"));
}

struct UnrtfRun {
    bool finished = false;
    int exitCode = -1; // -1 unless it exited normally
    QString output;
};

// unrtf with `format` ("--html", "--text") on `file`, run in the file's folder: it drops
// the pictures it meets where it runs.
inline UnrtfRun RunUnrtf(const QString& file, const QString& format)
{
    QProcess p;
    p.setWorkingDirectory(QFileInfo(file).absolutePath());
    p.start(UnrtfProgram(), {format, file});
    UnrtfRun run;
    run.finished = p.waitForFinished(30000);
    if (run.finished && p.exitStatus() == QProcess::NormalExit)
        run.exitCode = p.exitCode();
    run.output = QString::fromUtf8(p.readAllStandardOutput());
    return run;
}

// unrtf writes characters as numeric entities (&#1046;): the text with them as characters.
inline QString WithNumericEntitiesDecoded(const QString& html)
{
    static const QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    QString text;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        text += html.mid(last, m.capturedStart() - last) + QChar(m.captured(1).toInt());
        last = m.capturedEnd();
    }
    return text + html.mid(last);
}

} // namespace pulvex::test

// Fails under CI, skips elsewhere, when unrtf is not installed.
#define PULVEX_REQUIRE_UNRTF()                                                                     \
    PULVEX_REQUIRE(!::pulvex::test::UnrtfProgram().isEmpty(),                                      \
                   "unrtf is not installed (scripts/setup.sh installs it)")

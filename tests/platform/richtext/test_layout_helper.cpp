// The layout helper's life: it ends with the program that started it, even when
// that one is killed while the helper lays out a document that would take it
// minutes, and a helper whose program is gone before it starts ends at once;
// what it tells of a document.
#include "common/HangGuard.h"
#include "platform/richtext/HeavyRtf.h"
#include "platform/richtext/RtfLayoutGuard.h"
#include "platform/richtext/RtfReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace pulvex;

namespace {

const QString kHelper = QStringLiteral(PULVEX_APP_DIR "/") + kRtfLayoutHelperName;

// Whether process pid is gone (or left for its new parent to reap).
bool Ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> f = stat.readAll().split(')').last().trimmed().split(' ');
    return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
}

} // namespace

TEST(LayoutHelper, EndsWhenTheProgramIsKilledMidLayout)
{
    ASSERT_TRUE(QFile::exists(kHelper)) << kHelper.toStdString();
    test::HangGuard hang(120);
    QTemporaryDir dir;
    const QString costly = dir.filePath("rows.rtf");
    {
        QFile f(costly);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::ShortRows(4000)); // minutes of layout
    }
    // The program: a shell that starts the helper on its own input and output,
    // tells its number, and is then killed.
    QProcess program;
    // As the program's: what the helper tells of its troubles goes where the
    // program's own does, which outlives it.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start("/bin/sh", {"-c", "exec 3<&0; \"$0\" --parent $$ <&3 & echo $!; exec sleep 600",
                              kHelper});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 60000));
    const qint64 helper = program.readLine().trimmed().toLongLong();
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 60000));
    EXPECT_EQ(program.readLine(), "ready\n");
    program.write("judge 600 400\nArial,10,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\n" +
                  QFile::encodeName(costly).toPercentEncoding() + '\n');
    // Read, and being laid out: its processor time grows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 60000));
    EXPECT_TRUE(program.readLine().startsWith("read "));
    const qint64 before = CpuTicks(helper);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CpuTicks(helper) > before + 20; }, 60000));
    EXPECT_FALSE(Ended(helper));
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended(helper); }, 30000));
    if (!Ended(helper))
        ::kill(pid_t(helper), SIGKILL);
}

TEST(LayoutHelper, EndsAtOnceWhenItsProgramIsAlreadyGone)
{
    test::HangGuard hang(60);
    QProcess helper;
    // Started by this test, it is told its program is another one, gone.
    helper.start(kHelper, {"--parent", QString::number(QCoreApplication::applicationPid() + 1)});
    ASSERT_TRUE(helper.waitForStarted());
    EXPECT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(helper.readAllStandardOutput().contains("ready"));
}

// A table costs Qt by its cells, so they are what it is allowed for; but only
// those the file filled: a row that declares 63 cells and fills one must not buy
// the time of 63.
TEST(LayoutHelper, CountsTheTableCellsTheFileFilled)
{
    const struct {
        const char* what;
        QByteArray rtf;
        qint64 cells;
    } cases[] = {
        {"text", "{\\rtf1\\ansi one\\par two\\par}", 0},
        {"3 full rows of 64 (63 kept)", test::TableRows(3), 3 * 63},
        {"5 rows filling 1 of 63", test::ShortRows(5), 5},
        {"2 rows of 63 merged", test::MergedRows(2), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(c.rtf, &doc));
        const TRtfContent content = MeasureRtfContent(doc, c.rtf.size());
        EXPECT_EQ(content.cells, c.cells);
    }
}

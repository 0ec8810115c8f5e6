#include "platform/richtext/RtfLayoutGuard.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/DataFiles.h"
#include "platform/core/SafeFormat.h"
#include "platform/richtext/RtfReader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace pulvex {
namespace {

// Starting the helper loads Qt and the fonts; it is done once a run.
constexpr int kStartMs = 10000;
// The window waits at most this long, however busy the machine is.
constexpr int kWaitCapMs = 1000;
constexpr int kPollMs = 20;

// Processor time process pid has used, in ms; 0 when it cannot be read.
qint64 CpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command (which may hold blanks), from the state on:
    // user time and system time are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / std::max(1L, ticks);
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

} // namespace

TRtfLayoutGuard::TRtfLayoutGuard(QObject* parent) : QObject(parent) {}

TRtfLayoutGuard::~TRtfLayoutGuard()
{
    stopHelper();
}

bool TRtfLayoutGuard::startHelper()
{
    if (helper_ && helper_->state() == QProcess::Running)
        return true;
    stopHelper(); // ended meanwhile: the next document gets a fresh one
    if (unavailable_)
        return false;
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kRtfLayoutHelperName));
    helper_ = new QProcess(this);
    helper_->setProgram(program);
    helper_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper_->start();
    QElapsedTimer timer;
    timer.start();
    bool ready = helper_->waitForStarted(kStartMs);
    while (ready && !helper_->canReadLine())
        ready = helper_->waitForReadyRead(std::max<qint64>(1, kStartMs - timer.elapsed()));
    if (ready && helper_->readLine() == "ready\n")
        return true;
    qWarning("%s did not start (%s): documents are shown without a bound on their layout",
             qUtf8Printable(QDir::toNativeSeparators(program)),
             qUtf8Printable(helper_->errorString()));
    stopHelper();
    unavailable_ = true;
    return false;
}

void TRtfLayoutGuard::stopHelper()
{
    if (!helper_)
        return;
    helper_->kill();
    helper_->waitForFinished(kStartMs);
    delete helper_;
    helper_ = nullptr;
}

TRtfLayoutGuard::Verdict TRtfLayoutGuard::Check(const QByteArray& rtf, const QSize& editor,
                                                const QFont& font, QString* reason)
{
    const QByteArray digest = Digest(rtf);
    if (fits_.contains(digest))
        return Verdict::Fits;
    bool costly = tooCostly_.contains(digest);
    if (!costly) {
        if (!startHelper())
            return Verdict::Unchecked;
        helper_->write(
            "layout " + QByteArray::number(rtf.size()) + ' ' + QByteArray::number(editor.width()) +
            ' ' + QByteArray::number(editor.height()) + '\n' + font.toString().toUtf8() + '\n');
        helper_->write(rtf);
        const qint64 cpuBefore = CpuMs(helper_->processId());
        QElapsedTimer timer;
        timer.start();
        bool waiting = true;
        while (waiting && !helper_->canReadLine()) {
            helper_->waitForReadyRead(kPollMs);
            costly = CpuMs(helper_->processId()) - cpuBefore > kDeadlineMs;
            waiting =
                !costly && timer.elapsed() < kWaitCapMs && helper_->state() == QProcess::Running;
        }
        if (helper_->canReadLine() && helper_->readLine() == "done\n") {
            fits_.insert(digest);
            return Verdict::Fits;
        }
        // Only the helper's own time judges the document; a refusal after
        // the wait ran out, the machine being busy, is tried again next time.
        if (costly)
            tooCostly_.insert(digest);
        stopHelper();
    }
    if (reason)
        *reason = SafeFormat(core::GetLangText(QStringLiteral("rtf.toocostly"),
                                               QStringLiteral("the document could not be laid "
                                                              "out within %d ms")),
                             kDeadlineMs);
    return Verdict::TooCostly;
}

TRtfLayoutGuard::Load TRtfLayoutGuard::LoadFile(const QString& fileName, QTextDocument* doc,
                                                const QSize& editor, QString* error)
{
    QByteArray bytes;
    if (!ReadRegularFile(fileName, bytes, error))
        return Load::Failed;
    bool read = Check(bytes, editor, doc->defaultFont(), error) != Verdict::TooCostly;
    if (read)
        read = ReadRtf(bytes, doc, error);
    else
        doc->clear();
    if (read)
        return Load::Loaded;
    const QByteArray version = Digest(fileName.toUtf8() + '\0' + bytes);
    if (told_.contains(version))
        return Load::FailedBefore;
    told_.insert(version);
    return Load::Failed;
}

int ServeRtfLayouts(const std::function<void(const QByteArray&, const QSize&, const QFont&)>& show)
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char* line = nullptr;
    size_t capacity = 0;
    for (;;) {
        if (::getline(&line, &capacity, stdin) <= 0)
            break;
        long long size = 0;
        int width = 0, height = 0;
        if (std::sscanf(line, "layout %lld %d %d", &size, &width, &height) != 3 || size < 0)
            break;
        if (::getline(&line, &capacity, stdin) <= 0)
            break;
        QFont font;
        font.fromString(QString::fromUtf8(line).trimmed());
        QByteArray rtf(qsizetype(size), Qt::Uninitialized);
        if (std::fread(rtf.data(), 1, size_t(size), stdin) != size_t(size))
            break;
        show(rtf, QSize(width, height), font);
        std::fputs("done\n", stdout);
        std::fflush(stdout);
    }
    std::free(line);
    return 0;
}

} // namespace pulvex

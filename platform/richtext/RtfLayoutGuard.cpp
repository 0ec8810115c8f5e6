/*
 * Decides, before a document is shown, whether laying out an RTF file would cost processor time
 * out of proportion to what it holds. A helper process, started from the program's own folder,
 * reads and lays out the file while this side polls its processor time in /proc and kills it once
 * the time exceeds an allowance computed from the content the helper reports. Requests are queued
 * and handled one at a time over a line protocol: the helper prints "ready", each request is
 * answered by "read" with five counts, then "shown", then "done" or "unreadable". Verdicts are
 * cached under a key of file identity, editor size and font, and trusted file versions skip the
 * check. ServeRtfLayouts and EndWithParent are the helper's side of the same protocol.
 */
#include "platform/richtext/RtfLayoutGuard.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/DataFiles.h"
#include "platform/core/ProgramModule.h"
#include "platform/core/SafeFormat.h"
#include "platform/richtext/RtfReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulvex {
namespace {

// Polling period of the helper's processor time; a job over its allowance is noticed at most this
// late.
constexpr int kTickMs = 20;

// Processor time process pid has used, in ms, and its state letter; -1 when it
// cannot be read.
qint64 CpuMs(qint64 pid, char* state = nullptr)
{
    // The kernel's per-process stat line; a missing file means the process is gone or was never
    // there.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command (which may hold blanks), from the state on:
    // user time and system time are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Too few fields means the line is not in the expected shape, so nothing from it is trusted.
    if (fields.size() < 13)
        return -1;
    if (state)
        *state = fields[0].isEmpty() ? '?' : fields[0][0];
    // Times in /proc are in clock ticks: at 100 ticks a second, 250 user plus 50 system ticks give
    // 3000 ms. The max guards against sysconf failing with -1 or returning 0.
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / std::max(1L, ticks);
}

// The calling process's own processor time in microseconds, used on the helper's side where /proc
// polling is not needed.
qint64 OwnCpuUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Looks up a translated text by key, falling back to the built-in English.
QString Lang(const char* key, const char* def)
{
    return core::GetLangText(QLatin1String(key), QString::fromUtf8(def));
}

// The helper's failures, none of them a verdict on the document.
QString HelperFailure(const char* key, const char* def)
{
    // Kept apart from Lang so that every Unjudged reason goes through one place.
    return Lang(key, def);
}

} // namespace

namespace {

// Example: 1 MB of RTF holding 200,000 characters, no long paragraphs, 2 megapixels of pictures
// and no table cells gives 1000 + 250 + 5000 + 200 = 6450 ms.
qint64 Allowance(const TRtfContent& content, bool drawn)
{
    // Measured on ordinary documents (bench_layout_guard): at most about 30 ms
    // per MB of RTF to read it; 0.3 us per character of plain text, a long
    // list up to 4 us; a paragraph of L characters past the first few thousand
    // 0.7 us per character plus 3.2 us per million L squared (drawn screen by
    // screen, each screen goes through the paragraph's lines); 12 ms per
    // million pixels of pictures; a table cell 0.1 ms in tables of tens of
    // rows, 0.3 ms in one of thousands. Each is allowed about five to ten
    // times that, and a second for starting on any document. The shapes that
    // freeze Qt cost from several times to thousands of times what their
    // content warrants, and more the larger they are.
    constexpr double kBaseMs = 1000, kPerMb = 250, kPerCharacter = 0.025, kPerCrowded = 0.0025,
                     kPerCrowdedSquares = 0.016, kPerMegapixel = 100, kPerCell = 2;
    // Clamping keeps characters minus crowded from going negative when the helper's counts
    // disagree.
    const qint64 crowded = std::clamp<qint64>(content.crowded, 0, content.characters);
    // Only the drawn allowance adds the quadratic term for long paragraphs, so the show allowance
    // is never larger than the layout allowance.
    return qint64(kBaseMs + kPerMb * double(content.bytes) / (1 << 20) +
                  kPerCharacter * double(content.characters - crowded) +
                  kPerCrowded * double(crowded) +
                  (drawn ? kPerCrowdedSquares * double(std::max<qint64>(0, content.crowdedSquares))
                         : 0.0) +
                  kPerMegapixel * double(content.pixels) / 1e6 +
                  kPerCell * double(std::max<qint64>(0, content.cells)));
}

} // namespace

// The allowance once the helper has reported "shown", including drawing of long paragraphs.
qint64 RtfLayoutAllowanceMs(const TRtfContent& content)
{
    return Allowance(content, true);
}

// The allowance before "shown" arrives, while the helper is still reading and first laying out.
qint64 RtfShowAllowanceMs(const TRtfContent& content)
{
    return Allowance(content, false);
}

namespace {

// Counts non-empty table cells in this frame and in every frame nested below it, so tables inside
// cells are counted too.
qint64 FilledCells(const QTextFrame* frame)
{
    qint64 cells = 0;
    if (const auto* table = qobject_cast<const QTextTable*>(frame)) {
        // cellAt returns the spanning cell for each covered position, which is why only its
        // top-left position counts it.
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A merged cell once, where it starts.
                if (cell.row() == r && cell.column() == c &&
                    cell.lastPosition() > cell.firstPosition())
                    ++cells;
            }
    }
    // Recursion reaches tables nested inside other frames or cells.
    for (const QTextFrame* child : frame->childFrames())
        cells += FilledCells(child);
    return cells;
}

} // namespace

// Walks every block once, summing characters past the long-paragraph threshold and the pixels of
// each distinct picture.
TRtfContent MeasureRtfContent(const QTextDocument& doc, qint64 bytes)
{
    TRtfContent content;
    content.bytes = bytes;
    content.characters = doc.characterCount();
    content.cells = FilledCells(doc.rootFrame());
    QSet<QString> seen;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A block of 12,000 characters with a threshold of 10,000 contributes 2,000 crowded
        // characters and 2000 × 2000 / 1,000,000 = 4 to crowdedSquares; under 1,000 crowded
        // characters the integer division adds nothing.
        const qint64 crowded = std::max(0, block.length() - TRtfContent::kLongParagraph);
        content.crowded += crowded;
        content.crowdedSquares += crowded * crowded / 1000000;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            // A picture used many times under one name is decoded once, so its pixels count once.
            if (seen.contains(name))
                continue;
            seen.insert(name);
            const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(name));
            QSize size;
            // Resources may be a decoded image, a pixmap or still-encoded bytes; anything else
            // leaves the size invalid and adds no pixels.
            if (res.canConvert<QImage>() && res.typeId() == QMetaType::QImage)
                size = res.value<QImage>().size();
            else if (res.typeId() == QMetaType::QPixmap)
                size = res.value<QPixmap>().size();
            else if (res.typeId() == QMetaType::QByteArray) {
                QByteArray data = res.toByteArray();
                QBuffer buffer(&data);
                size = QImageReader(&buffer).size(); // from the header alone
            }
            if (size.isValid())
                content.pixels += qint64(size.width()) * size.height();
        }
    }
    return content;
}

// When stat fails the version stays default-constructed, and callers check Known() before using
// it.
TFileVersion TFileVersion::Of(const QString& fileName)
{
    TFileVersion v;
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return v;
    v.device = qint64(st.st_dev);
    v.inode = qint64(st.st_ino);
    v.size = qint64(st.st_size);
    // Nanoseconds since the epoch, so two writes within the same second still give different
    // versions.
    v.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    v.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return v;
}

namespace {

// Identifies one version of one file; Key appends editor size and font, while trust uses this key
// alone and so holds at any size or font.
QString VersionKey(const QString& fileName, const TFileVersion& v)
{
    return QStringLiteral("%1\n%2:%3:%4:%5:%6")
        .arg(fileName)
        .arg(v.device)
        .arg(v.inode)
        .arg(v.size)
        .arg(v.modified)
        .arg(v.changed);
}

} // namespace

TRtfLayoutGuard::TRtfLayoutGuard(QObject* parent) : QObject(parent)
{
    // Only beside the program's own file: never from the current folder.
    const std::string folder = RunningProgramFolder();
    // With no program folder, program_ stays empty and the helper cannot be started.
    if (!folder.empty())
        program_ = QString::fromStdString(folder) + QLatin1String(kRtfLayoutHelperName);
    tick_ = new QTimer(this);
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, &TRtfLayoutGuard::onTick);
}

// Killing the helper here keeps it from outliving the guard.
TRtfLayoutGuard::~TRtfLayoutGuard()
{
    stopHelper();
}

QString TRtfLayoutGuard::Key(const QString& fileName, const TFileVersion& version,
                             const QSize& editor, const QFont& font)
{
    return VersionKey(fileName, version) + QStringLiteral("\n%1x%2\n").arg(editor.width()).arg(
                                               editor.height()) +
           font.toString();
}

// The running helper is stopped so that the next launch uses the new program; queued requests stay
// queued.
void TRtfLayoutGuard::SetProgram(const QString& program)
{
    stopHelper();
    program_ = program;
}

// 0 while there is no helper.
qint64 TRtfLayoutGuard::HelperPid() const
{
    return helper_ ? helper_->processId() : 0;
}

// Starting early lets the helper reach "ready" before the first document is asked for.
void TRtfLayoutGuard::Start()
{
    if (!helper_)
        launch();
}

void TRtfLayoutGuard::launch()
{
    stopHelper();
    // Nothing is sent until the helper's first line reads "ready".
    ready_ = false;
    helper_ = new QProcess(this);
    helper_->setProgram(program_);
    // The helper gets this process's id for EndWithParent, so it exits if its parent is already
    // gone.
    helper_->setArguments(
        {QStringLiteral("--parent"), QString::number(QCoreApplication::applicationPid())});
    // The helper's stderr goes to ours; stdout carries only protocol lines read by onOutput.
    helper_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(helper_, &QProcess::readyReadStandardOutput, this, &TRtfLayoutGuard::onOutput);
    // A helper that ends or cannot start fails what it was given; the next
    // document starts a fresh one.
    connect(helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // The error text is read before failed() runs, because failed() stops and releases the
        // helper.
        if (error == QProcess::FailedToStart) {
            const QString detail = helper_->errorString();
            if (!queue_.isEmpty())
                failed(SafeFormat(HelperFailure("rtf.helper.nostart",
                                                "the checking helper could not be started (%s)"),
                                  detail));
            else
                stopHelper();
        }
    });
    // With a request pending, failed() retries it in a fresh helper up to kAttempts times before
    // answering Unjudged.
    connect(helper_, &QProcess::finished, this, [this] {
        if (!queue_.isEmpty())
            failed(HelperFailure("rtf.helper.ended", "the checking helper ended unexpectedly"));
        else
            stopHelper();
    });
    // Resets the stall watch, so a helper that never says "ready" is also caught as stalled by
    // onTick.
    lastCpuMs_ = 0;
    lastProgress_ = QDateTime::currentMSecsSinceEpoch();
    helper_->start();
    tick_->start();
}

void TRtfLayoutGuard::stopHelper()
{
    tick_->stop();
    busy_ = false;
    ready_ = false;
    if (!helper_)
        return;
    QProcess* helper = helper_;
    helper_ = nullptr;
    // Disconnecting first keeps the finished and error signals of this kill from reaching failed()
    // and retrying.
    helper->disconnect(this);
    helper->kill();
    // Waits up to 5 s for the kill to take effect; deleteLater allows this to run from within the
    // helper's own signal handlers.
    helper->waitForFinished(5000);
    helper->deleteLater();
}

const TRtfLayoutGuard::Judgement* TRtfLayoutGuard::Known(const QString& fileName,
                                                         const QSize& editor, const QFont& font)
{
    const TFileVersion version = TFileVersion::Of(fileName);
    if (!version.Known())
        return nullptr;
    // A trusted version fits at any editor size and font, answered by one shared static judgement.
    if (trusted_.contains(VersionKey(fileName, version))) {
        static const Judgement trusted{Verdict::Fits, {}, 0, 0, {}};
        return &trusted;
    }
    // The returned pointer points into verdicts_, so Judge copies it before answering later.
    const auto it = verdicts_.constFind(Key(fileName, version, editor, font));
    return it == verdicts_.cend() ? nullptr : &*it;
}

void TRtfLayoutGuard::Judge(const QString& fileName, const QSize& editor, const QFont& font,
                            QObject* context, Done done)
{
    const TFileVersion version = TFileVersion::Of(fileName);
    // A known answer is still delivered from the event loop, so done never runs inside Judge
    // itself.
    if (const Judgement* known = version.Known() ? Known(fileName, editor, font) : nullptr) {
        const Judgement copy = *known;
        QTimer::singleShot(0, context, [copy, done] { done(copy); });
        return;
    }
    const QString key = Key(fileName, version, editor, font);
    // A request for the same key already queued only gains another waiter, so one helper run
    // answers all of them.
    for (Request& r : queue_) {
        if (r.key == key) {
            r.waiters.append({context, std::move(done)});
            return;
        }
    }
    Request r;
    r.key = key;
    r.fileName = fileName;
    r.version = version;
    r.editor = editor;
    r.font = font;
    r.waiters.append({context, std::move(done)});
    queue_.append(r);
    // A helper that is still starting picks the request up from sendNext once it says "ready".
    if (!helper_)
        launch();
    else
        sendNext();
}

TRtfLayoutGuard::Load TRtfLayoutGuard::LoadJudged(const QString& fileName, const QSize& editor,
                                                  QTextDocument* doc, QString* error)
{
    // The version is taken before reading so a write during the read can be detected.
    const TFileVersion before = TFileVersion::Of(fileName);
    const Judgement* known = Known(fileName, editor, doc->defaultFont());
    // Only a stored Fits verdict for this exact version, size and font permits reading here;
    // anything else asks the caller to judge again.
    if (!known || known->verdict != Verdict::Fits)
        return Load::Stale;
    QByteArray bytes;
    if (!ReadRegularFile(fileName, bytes, error))
        return Load::Failed;
    // The bytes read may not be the version judged, so they are not used.
    if (!(TFileVersion::Of(fileName) == before))
        return Load::Stale; // written while read
    return ReadRtf(bytes, doc, error) ? Load::Loaded : Load::Failed;
}

// A file version whose stat cannot be read is not trusted.
void TRtfLayoutGuard::Trust(const QString& fileName)
{
    const TFileVersion version = TFileVersion::Of(fileName);
    if (version.Known())
        trusted_.insert(VersionKey(fileName, version));
}

// True the first time per file version, so a warning about one version is given once.
bool TRtfLayoutGuard::FirstTelling(const QString& fileName)
{
    const QString key = VersionKey(fileName, TFileVersion::Of(fileName));
    if (told_.contains(key))
        return false;
    told_.insert(key);
    return true;
}

void TRtfLayoutGuard::sendNext()
{
    // One request at a time, and only after the helper has said "ready".
    if (!helper_ || !ready_ || busy_ || queue_.isEmpty())
        return;
    const Request& r = queue_.front();
    // The file is read by the helper itself: a document of hundreds of MB is
    // neither read here nor copied through a pipe.
    content_ = TRtfContent{};
    // Until "read" arrives, content_ is estimated from the file size: a 10 MB file counts as
    // 5,242,880 characters, an allowance of about 134,572 ms.
    content_.bytes = std::max<qint64>(0, r.version.size);
    // Until it is read, a document may be text of a character to every two
    // bytes, some of whose reading (lists, tables) costs as much as its layout.
    content_.characters = content_.bytes / 2;
    // Until "shown" arrives the smaller show allowance applies.
    shown_ = false;
    // Three lines matching ServeRtfLayouts: size, font, then the percent-encoded path, so a
    // newline in a file name cannot split the request.
    helper_->write("judge " + QByteArray::number(r.editor.width()) + ' ' +
                   QByteArray::number(r.editor.height()) + '\n' + r.font.toString().toUtf8() +
                   '\n' + r.fileName.toUtf8().toPercentEncoding() + '\n');
    busy_ = true;
    // The helper's processor time accumulates across starting up and earlier documents, so this
    // document is charged only from this baseline; an unreadable value counts as 0.
    cpuBefore_ = std::max<qint64>(0, CpuMs(helper_->processId()));
    lastCpuMs_ = cpuBefore_;
    lastProgress_ = QDateTime::currentMSecsSinceEpoch();
    tick_->start();
    emit judging(r.fileName, r.editor, r.font);
}

void TRtfLayoutGuard::onOutput()
{
    while (helper_ && helper_->canReadLine()) {
        const QByteArray line = helper_->readLine().trimmed();
        // Anything other than "ready" as the first line counts as a broken helper.
        if (!ready_) {
            if (line != "ready") {
                failed(HelperFailure("rtf.helper.garbage",
                                     "the checking helper gave an answer that makes no sense"));
                return;
            }
            ready_ = true;
            sendNext();
            continue;
        }
        const QList<QByteArray> words = line.split(' ');
        // Any answer while no request is being judged is garbage.
        bool ok = busy_ && !words.isEmpty();
        // The real counts replace the estimate from sendNext, and every one must parse and be
        // non-negative.
        if (ok && words[0] == "read" && words.size() == 6) {
            bool okPixels = false, okCrowded = false, okCells = false, okSquares = false;
            content_.characters = words[1].toLongLong(&ok);
            content_.pixels = words[2].toLongLong(&okPixels);
            content_.crowded = words[3].toLongLong(&okCrowded);
            content_.cells = words[4].toLongLong(&okCells);
            content_.crowdedSquares = words[5].toLongLong(&okSquares);
            ok = ok && okPixels && okCrowded && okCells && okSquares &&
                 content_.characters >= 0 && content_.pixels >= 0 && content_.crowded >= 0 &&
                 content_.cells >= 0 && content_.crowdedSquares >= 0;
            if (ok)
                continue;
        } else if (ok && words[0] == "shown" && words.size() == 1 && !shown_) {
            // Between two ticks it may have taken more than it was allowed so far.
            if (refusedAt(CpuMs(helper_->processId()) - cpuBefore_))
                return;
            // From now on the larger layout allowance applies; a second "shown" counts as garbage.
            shown_ = true;
            continue;
        } else if (ok && ((words[0] == "done" && words.size() == 2) ||
                          (words[0] == "unreadable" && words.size() == 1))) {
            Judgement j;
            j.verdict = Verdict::Fits;
            j.content = content_;
            j.allowanceMs = RtfLayoutAllowanceMs(content_);
            // For "unreadable" the charge comes from /proc, since the helper reports no time.
            j.cpuMs = CpuMs(helper_->processId()) - cpuBefore_;
            // "done" carries the helper's own count in microseconds, from before reading the file,
            // converted to ms.
            if (words.size() == 2)
                j.cpuMs = words[1].toLongLong(&ok) / 1000;
            if (ok) {
                shown_ = true;
                // A document over its allowance is refused even when the helper managed to finish.
                if (refusedAt(j.cpuMs))
                    return;
                busy_ = false;
                finish(j);
                continue;
            }
        }
        // Any other line, or one that failed to parse, fails the request, which is then retried in
        // a fresh helper.
        failed(HelperFailure("rtf.helper.garbage",
                             "the checking helper gave an answer that makes no sense"));
        return;
    }
}

void TRtfLayoutGuard::onTick()
{
    if (!helper_) {
        tick_->stop();
        return;
    }
    // An idle, ready helper needs no watching; sendNext starts the timer again.
    if (!busy_ && ready_) {
        tick_->stop();
        return;
    }
    const qint64 pid = helper_->processId();
    // The process may not have started yet.
    if (pid <= 0)
        return;
    char state = '?';
    const qint64 cpu = CpuMs(pid, &state);
    if (cpu < 0)
        return; // ending: finished() tells
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // State T or t means the helper was paused by a signal or a debugger, so its time would never
    // grow.
    if (state == 'T' || state == 't') {
        if (!queue_.isEmpty())
            failed(HelperFailure("rtf.helper.stopped", "the checking helper was stopped"));
        else
            stopHelper();
        return;
    }
    // Progress is measured in processor time, so a helper blocked or starved for longer than
    // stallMs_ fails the request.
    if (cpu > lastCpuMs_) {
        lastCpuMs_ = cpu;
        lastProgress_ = now;
    } else if (now - lastProgress_ > stallMs_) {
        // Neither working nor answering: a busy machine still gives it some time.
        if (!queue_.isEmpty())
            failed(HelperFailure("rtf.helper.stalled", "the checking helper stopped working"));
        else
            stopHelper();
        return;
    }
    // The check also runs between answers, catching a layout that never returns.
    if (busy_)
        refusedAt(cpu - cpuBefore_);
}

bool TRtfLayoutGuard::refusedAt(qint64 cpuMs)
{
    const qint64 allowance =
        shown_ ? RtfLayoutAllowanceMs(content_) : RtfShowAllowanceMs(content_);
    if (cpuMs <= allowance)
        return false;
    Judgement j;
    j.verdict = Verdict::TooCostly;
    j.content = content_;
    j.allowanceMs = allowance;
    j.cpuMs = cpuMs;
    j.reason = SafeFormat(Lang("rtf.toocostly",
                               "laying the document out took over %d ms of processor "
                               "time, out of all proportion to what it holds"),
                          allowance);
    stopHelper(); // the only way to stop Qt's layout
    finish(j);
    return true;
}

void TRtfLayoutGuard::failed(const QString& reason)
{
    stopHelper();
    if (queue_.isEmpty())
        return;
    Request& r = queue_.front();
    // A retry leaves the request at the front; it is sent again once the new helper says "ready".
    if (++r.attempts < kAttempts) {
        launch();
        return;
    }
    Judgement j;
    j.verdict = Verdict::Unjudged;
    j.reason = reason;
    // The content measured so far is passed on with the Unjudged verdict.
    j.content = content_;
    finish(j);
}

void TRtfLayoutGuard::finish(const Judgement& judgement)
{
    if (queue_.isEmpty())
        return;
    // The request is removed before answering, so the waiters never see it as still pending.
    const Request r = queue_.takeFirst();
    // Judged another version than asked: asked again.
    const TFileVersion now = TFileVersion::Of(r.fileName);
    // When the file changed while judged and still exists, the request goes back to the front
    // under the new version, keeping its waiters and restarting its attempts; otherwise the
    // verdict is stored under the old key and each waiter whose context still exists is answered.
    if (judgement.verdict != Verdict::Unjudged && !(now == r.version) && now.Known()) {
        Request again = r;
        again.version = now;
        again.key = Key(r.fileName, now, r.editor, r.font);
        again.attempts = 0;
        queue_.prepend(again);
    } else {
        // A failure to judge is not kept: the next showing tries again.
        if (judgement.verdict != Verdict::Unjudged)
            verdicts_.insert(r.key, judgement);
        // Told once this is done: an answer may open a box, whose loop would
        // find the guard halfway.
        for (const Waiter& w : r.waiters)
            if (w.context)
                QTimer::singleShot(0, w.context, [judgement, done = w.done] { done(judgement); });
    }
    // A fresh helper is kept ready for the next document.
    if (!helper_)
        launch();
    else
        sendNext();
}

namespace {

// A machine slower by that factor, for tests: each step takes that many times
// its processor time.
double Slowdown()
{
    bool ok = false;
    const double f = qEnvironmentVariable("PULVEX_RTF_LAYOUT_SLOWDOWN").toDouble(&ok);
    // Values at or below 1, or not numbers, mean no slowdown; at most 100. With 3, every step
    // spins twice its own processor time.
    return ok && f > 1 ? std::min(f, 100.0) : 1;
}

void SpinFor(qint64 us)
{
    // Spins on processor time, not wall time, so the extra load shows up in /proc like real work.
    const qint64 until = OwnCpuUs() + us;
    // The volatile sink keeps the loop from being optimised away.
    volatile unsigned sink = 0;
    while (OwnCpuUs() < until)
        for (int i = 0; i < 10000; ++i)
            sink = sink + unsigned(i);
}

} // namespace

int ServeRtfLayouts(const TShowRtf& show)
{
    const double slowdown = Slowdown();
    // The first line the parent waits for before sending any request.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char* line = nullptr;
    size_t capacity = 0;
    for (;;) {
        // End of input, or a malformed request, ends the loop; the parent then sees the helper
        // finish.
        if (::getline(&line, &capacity, stdin) <= 0)
            break;
        int width = 0, height = 0;
        if (std::sscanf(line, "judge %d %d", &width, &height) != 2)
            break;
        if (::getline(&line, &capacity, stdin) <= 0)
            break;
        QFont font;
        font.fromString(QString::fromUtf8(line).trimmed());
        if (::getline(&line, &capacity, stdin) <= 0)
            break;
        // Undoes the percent encoding sendNext applies to the path.
        const QString fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(line).trimmed());
        const qint64 start = OwnCpuUs();
        QByteArray rtf;
        // A file that cannot be read is not a verdict of cost; the parent answers Fits for it.
        if (!ReadRegularFile(fileName, rtf)) {
            std::fputs("unreadable\n", stdout);
            std::fflush(stdout);
            continue;
        }
        qint64 step = start;
        // Stretches the time since the previous step: with slowdown 3 and a 40 ms step, it spins
        // 80 ms more.
        const auto slow = [&] {
            const qint64 now = OwnCpuUs();
            SpinFor(qint64((slowdown - 1) * double(now - step)));
            step = OwnCpuUs();
        };
        const auto shown = [&] {
            slow();
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        };
        // show reads and lays out the document, calling the first callback once the document is
        // read and the second once it is shown.
        show(rtf, QSize(width, height), font, [&](const QTextDocument& doc) {
            const TRtfContent content = MeasureRtfContent(doc, rtf.size());
            slow();
            std::printf("read %lld %lld %lld %lld %lld\n",
                        static_cast<long long>(content.characters),
                        static_cast<long long>(content.pixels),
                        static_cast<long long>(content.crowded),
                        static_cast<long long>(content.cells),
                        static_cast<long long>(content.crowdedSquares));
            std::fflush(stdout);
        }, shown);
        slow();
        // Microseconds of processor time since before reading the file, which the parent prefers
        // to its own /proc reading.
        std::printf("done %lld\n", static_cast<long long>(OwnCpuUs() - start));
        std::fflush(stdout);
    }
    std::free(line);
    return 0;
}

// The kernel sends SIGKILL when the parent dies; the id check catches a parent that ended before
// the request, since the helper then has a different parent.
void EndWithParent(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the signal was asked for.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--parent" && ::getppid() != std::atoll(argv[i + 1]))
            std::_Exit(0);
}

} // namespace pulvex

#pragma once
// Documents that come from outside (a doctor's answer replaces the notes) can
// cost Qt's layout minutes, and no count of their shapes foretells it. A helper
// process beside the program reads and lays out each new version of a document
// first, while the window goes on; one whose cost is out of all proportion to
// what it holds is stopped and refused.
#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

class QProcess;
class QTextDocument;
class QTimer;

namespace pulvex {

// The helper's file name, looked for beside the program.
inline constexpr char kRtfLayoutHelperName[] = "rtf-layout";

// What a document holds, as far as its cost goes.
struct TRtfContent {
    qint64 bytes = 0;      // of the file
    qint64 characters = 0; // of the read document
    qint64 pixels = 0;     // of its pictures, as stored
    // Characters past the first kLongParagraph of each paragraph: Qt lays a
    // line out again for each piece added to it, so a long paragraph costs more
    // per character the longer it is, and ordinary text has none so long.
    qint64 crowded = 0;
    // The sum over paragraphs of the square of their crowded characters, in
    // millions: past a few thousand characters Qt's cost of a paragraph grows
    // with the square of its length.
    qint64 crowdedSquares = 0;
    static constexpr int kLongParagraph = 4096;
    // Table cells holding text or a picture. Qt's cost of a table grows with its
    // cells rather than their text; only those the file filled count, since a
    // row may declare dozens it never fills, and each costs as much.
    qint64 cells = 0;
};

// The processor time, in ms, the helper may take to read and lay out a
// document holding that: ordinary documents cost in proportion to their text
// and pictures, and a machine three times slower than the one it was measured
// on stays well within it. Until the document is read only its size is known,
// and it is taken for text.
qint64 RtfLayoutAllowanceMs(const TRtfContent& content);
// What of it may be spent before the document is shown (read, laid out, its
// first screen drawn): all but the drawing of long paragraphs screen by screen,
// which the window spreads over its scrolling while the helper sums it.
qint64 RtfShowAllowanceMs(const TRtfContent& content);
TRtfContent MeasureRtfContent(const QTextDocument& doc, qint64 bytes);

// One version of a file: any write gives another. Compared instead of the
// content, which would take a whole read of what may be hundreds of MB.
struct TFileVersion {
    qint64 device = -1, inode = -1, size = -1, modified = -1, changed = -1;
    static TFileVersion Of(const QString& fileName); // device -1 when it cannot be told
    bool Known() const { return device >= 0; }
    bool operator==(const TFileVersion&) const = default;
};

class TRtfLayoutGuard : public QObject {
    Q_OBJECT
public:
    enum class Verdict {
        Fits,      // shown
        TooCostly, // refused, with the reason
        Unjudged,  // the helper failed every time: the reason says how
    };
    struct Judgement {
        Verdict verdict = Verdict::Unjudged;
        QString reason;
        qint64 cpuMs = 0;       // the helper's processor time for it
        qint64 allowanceMs = 0; // what the document was allowed
        TRtfContent content;
    };
    using Done = std::function<void(const Judgement&)>;

    // Tries each document this many times, each with a fresh helper, before
    // telling it cannot be judged.
    static constexpr int kAttempts = 3;

    explicit TRtfLayoutGuard(QObject* parent = nullptr);
    ~TRtfLayoutGuard() override;

    // Starts the helper, without waiting for it, so the first document does not.
    void Start();

    // The verdict already given on the file's present version at that size and
    // font; null when it is yet to be judged. A version this program wrote fits.
    const Judgement* Known(const QString& fileName, const QSize& editor, const QFont& font);

    // Judges the file's present version as read into an editor of that size
    // with font as the document's default; done is called later on this thread,
    // unless context is gone by then. A file that cannot be read fits: reading
    // it again tells why.
    void Judge(const QString& fileName, const QSize& editor, const QFont& font, QObject* context,
               Done done);

    // Reads the file into doc when its present version is known to fit; Stale,
    // doc untouched, when that version is yet to be judged (the file changed).
    enum class Load { Loaded, Failed, Stale };
    Load LoadJudged(const QString& fileName, const QSize& editor, QTextDocument* doc,
                    QString* error = nullptr);

    // The file's present version was written by this program from what was on
    // screen: whatever its cost, it is never taken off the screen.
    void Trust(const QString& fileName);

    // True the first time it is asked for the file's present version, so that
    // its failure is told once.
    bool FirstTelling(const QString& fileName);

    // For tests: the helper to run instead of the one beside the program; how
    // long a helper that takes no processor time is waited for; its process.
    void SetProgram(const QString& program);
    void SetStallMs(int ms) { stallMs_ = ms; }
    qint64 HelperPid() const;

signals:
    // A document is sent to the helper, at that size and font.
    void judging(const QString& fileName, const QSize& editor, const QFont& font);

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    struct Request {
        QString key;
        QString fileName;
        TFileVersion version;
        QSize editor;
        QFont font;
        QList<Waiter> waiters;
        int attempts = 0;
    };

    static QString Key(const QString& fileName, const TFileVersion& version, const QSize& editor,
                       const QFont& font);
    void launch();
    void stopHelper();
    void onOutput();
    void onTick();
    void sendNext();
    void failed(const QString& reason);
    // Refuses the head request when the helper took more than it may by now.
    bool refusedAt(qint64 cpuMs);
    void finish(const Judgement& judgement);

    QString program_;
    QProcess* helper_ = nullptr;
    QTimer* tick_ = nullptr;
    bool ready_ = false;
    int stallMs_ = 20000;
    // Started, or last seen taking processor time, for a helper not yet done.
    qint64 lastCpuMs_ = 0;
    qint64 lastProgress_ = 0;
    qint64 cpuBefore_ = 0;
    bool busy_ = false; // the head request is with the helper
    bool shown_ = false; // the helper has shown it and draws the rest
    TRtfContent content_;
    QList<Request> queue_;
    QHash<QString, Judgement> verdicts_; // by Key
    QSet<QString> trusted_;              // file versions this program wrote
    QSet<QString> told_;
};

// The helper's side: reads requests from stdin, has show(rtf, editor size,
// font, read, shown) read, show and draw each, calling read once the document
// is read and shown once it is laid out and shown, and answers on stdout,
// until stdin ends.
using TShowRtf = std::function<void(const QByteArray&, const QSize&, const QFont&,
                                    const std::function<void(const QTextDocument&)>& read,
                                    const std::function<void()>& shown)>;
int ServeRtfLayouts(const TShowRtf& show);

// The helper ends with the program that started it, even when that one is
// killed: called first in the helper's main.
void EndWithParent(int argc, char** argv);

} // namespace pulvex

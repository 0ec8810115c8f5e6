#pragma once
// Documents that come from outside (a doctor's answer replaces the notes) can
// cost Qt's layout minutes, and no count of their shapes foretells it. A helper
// process beside the program reads and lays out each new document first and is
// stopped at a deadline; only a document it finished in time is shown.
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

class QFont;
class QProcess;
class QTextDocument;

namespace pulvex {

// The helper's file name, looked for beside the program.
inline constexpr char kRtfLayoutHelperName[] = "rtf-layout";

class TRtfLayoutGuard : public QObject {
    Q_OBJECT
public:
    // The processor time the helper may take to read a document into an
    // editor like the one that will show it: a property of the document, not
    // of how busy the machine is. The program then does the same work once
    // more, so the window waits about twice this.
    static constexpr int kDeadlineMs = 400;

    enum class Verdict { Fits, TooCostly, Unchecked };
    enum class Load { Loaded, Failed, FailedBefore };

    explicit TRtfLayoutGuard(QObject* parent = nullptr);
    ~TRtfLayoutGuard() override;

    // Whether rtf, read into an editor of that size with font as the
    // document's default, takes the helper less than the deadline, its
    // layout included; *reason says why a document is refused. The verdict
    // is kept by the document's content. Unchecked when the helper cannot be
    // run (reported once on the console).
    Verdict Check(const QByteArray& rtf, const QSize& editor, const QFont& font,
                  QString* reason = nullptr);

    // LoadRtfFile for a document about to be shown in an editor of that size
    // with doc's default font: refused with the reason, doc empty, when it
    // costs more than the deadline. Failed the first time a version of the
    // file (its path and content) fails to load, with the reason; FailedBefore
    // for the same version again, so that it is told once.
    Load LoadFile(const QString& fileName, QTextDocument* doc, const QSize& editor,
                  QString* error = nullptr);

private:
    bool startHelper();
    void stopHelper();

    QProcess* helper_ = nullptr;
    bool unavailable_ = false;
    QSet<QByteArray> fits_; // digests of the content
    QSet<QByteArray> tooCostly_;
    QSet<QByteArray> told_; // digests of path and content
};

// The helper's side: reads requests from stdin, has show(rtf, editor size,
// font) read and lay out each, and answers on stdout, until stdin ends.
int ServeRtfLayouts(const std::function<void(const QByteArray&, const QSize&, const QFont&)>& show);

} // namespace pulvex

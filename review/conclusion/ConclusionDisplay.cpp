#include "review/conclusion/ConclusionDisplay.h"

#include "review/SignalsViewModel.h"
#include "platform/richtext/RichTextFile.h"
#include "review/analysis/ChartLook.h"
#include "review/conclusion/PictureScrollBar.h"

#include <QFileInfo>
#include <QPixmap>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTimer>
#include <QUrl>

namespace pulvex {

QImage RenderChartPicture(QWidget* chart, const QSize& shown)
{
    return chart ? RenderWidgetPicture(chart, shown, kConclusionPictureRatio) : QImage();
}

namespace {
// What QTextDocument::clone copies, into a document that already exists: first its
// settings on the emptied document, then, in the caller's edit, the template's content.
void ResetDocument(const QTextDocument& from, QTextDocument* to)
{
    to->clear();
    to->setDefaultFont(from.defaultFont());
    // Not the page size: the editor lays its document out at its own width, and the
    // template's would have it laid out once more at that.
    to->setIndentWidth(from.indentWidth());
    to->setDefaultTextOption(from.defaultTextOption());
    to->setDefaultStyleSheet(from.defaultStyleSheet());
    to->setMetaInformation(QTextDocument::DocumentTitle,
                           from.metaInformation(QTextDocument::DocumentTitle));
    to->setMetaInformation(QTextDocument::DocumentUrl,
                           from.metaInformation(QTextDocument::DocumentUrl));
}

void CopyContent(const QTextDocument& from, const QTextDocumentFragment& content, QTextDocument* to)
{
    if (!content.isEmpty())
        QTextCursor(to).insertFragment(content);
    to->rootFrame()->setFrameFormat(from.rootFrame()->frameFormat());
    // The template's own pictures are resources of its document.
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl name(f.toImageFormat().name());
            const QVariant image = from.resource(QTextDocument::ImageResource, name);
            if (image.isValid())
                to->addResource(QTextDocument::ImageResource, name, image);
        }
}

// The editor lays out and draws pictures as pixmaps: one kept as an image is converted at
// every layout and every paint (a copy and a scan of a few megabytes each time). A pixmap
// sharing the very image, unconverted, gives readers that want an image the same bits.
void KeepPicturesAsPixmaps(QTextDocument* doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl name(f.toImageFormat().name());
            const QVariant image = doc->resource(QTextDocument::ImageResource, name);
            if (image.userType() == QMetaType::QImage)
                doc->addResource(QTextDocument::ImageResource, name,
                                 QPixmap::fromImage(image.value<QImage>(), Qt::NoFormatConversion));
        }
}

// Whatever happens while filling, the editor ends read-only at the document's start.
class ReadOnlyAtEnd {
public:
    explicit ReadOnlyAtEnd(QTextEdit* e) : m_e(e) { m_e->setReadOnly(false); }
    ~ReadOnlyAtEnd()
    {
        m_e->moveCursor(QTextCursor::Start);
        m_e->setReadOnly(true);
    }

private:
    QTextEdit* m_e;
};

} // namespace

TConclusionDisplay::TConclusionDisplay(QWidget* parent) : RichTextEdit(parent)
{
    setObjectName(QStringLiteral("rvECGConclusion"));
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
    setVerticalScrollBar(new PictureScrollBar(Qt::Vertical)); // as tall as the tab
    TemplateOf = [](const QString& id) { return ConclusionTemplate(id); };
    // Any edit but a fill's own leaves the values elsewhere than the fill put them.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_filling)
            m_filled.reset();
    });
}

void TConclusionDisplay::ClearDisplay()
{
    ReadOnlyAtEnd guard(this);
    m_pending = false;
    clear();
}

void TConclusionDisplay::ShowAnalysis(const TSignalsViewModel& view)
{
    m_sessionID = view.PrevSessionID.trimmed();
    m_data.Card = CurrentCardTexts();
    m_data.DurationSeconds = view.RealSessionDuration;
    m_data.Indices = view.Indices;
    m_data.IndicesValid = view.IndicesValid;
    m_pending = true;
    // On show it is filled once the analysis has returned, so a correction's
    // analysis never waits for the pictures.
    if (isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_pending)
                FillConclusionTemplate();
        });
}

QTextDocument* TConclusionDisplay::Conclusion()
{
    if (m_pending)
        FillConclusionTemplate();
    return document();
}

void TConclusionDisplay::showEvent(QShowEvent* event)
{
    if (m_pending)
        FillConclusionTemplate();
    RichTextEdit::showEvent(event);
}

void TConclusionDisplay::FillConclusionTemplate()
{
    m_pending = false;
    ReadOnlyAtEnd guard(this);
    const QString file = m_sessionID.isEmpty() || !TemplateOf ? QString() : TemplateOf(m_sessionID);
    if (file.isEmpty()) {
        clear();
        return;
    }
    TConclusionData data = m_data;
    // The spectrum first: the line of the interval picture may still be drawn on the pool.
    if (SpectrumPicture)
        data.SpectrumPicture = SpectrumPicture(kConclusionChartSize);
    if (RRPicture)
        data.RRPicture = RRPicture(kConclusionChartSize);
    // Every correction refills the conclusion: the template is parsed once (again only
    // when its file changes) and a fill from it starts from a copy of it.
    const QFileInfo info(file);
    if (!m_template || file != m_templateFile || info.lastModified() != m_templateTime ||
        info.size() != m_templateSize) {
        m_template = std::make_unique<QTextDocument>();
        LoadRtfFile(file, m_template.get()); // what parsed is still filled
        m_content = m_template->isEmpty() ? QTextDocumentFragment()
                                          : QTextDocumentFragment(m_template.get());
        m_templateFile = file;
        m_templateTime = info.lastModified();
        m_templateSize = info.size();
        m_filled.reset();
    }
    const QList<PlaceholderValue> values = ConclusionPlaceholders(data);
    // Into the editor's own document, which readers may hold on to.
    QTextDocument* doc = document();
    const QScopedValueRollback filling(m_filling, true);
    // A correction changes a few numbers and the pictures: only those are put in anew.
    // In one edit, so the document is laid out once: most of the numbers stand in one table,
    // and the layout does a table over whenever one of its cells changes.
    if (m_filled) {
        doc->setUndoRedoEnabled(false); // nobody undoes a fill; its edits would pile up
        QTextCursor edit(doc);
        edit.beginEditBlock();
        const bool refilled = RefillPlaceholders(doc, *m_filled, values);
        // Before the edit ends: its layout would convert each new picture it sizes.
        if (refilled)
            KeepPicturesAsPixmaps(doc);
        edit.endEditBlock();
        doc->setUndoRedoEnabled(true);
        if (refilled) {
            doc->setModified(false);
            return;
        }
    }
    m_filled.reset(); // until the new fill is complete
    // A scroll bar that went with the emptied document and came back with the filled
    // one would have it laid out a second time at the narrower width.
    const auto restorePolicy = qScopeGuard(
        [this, policy = verticalScrollBarPolicy()] { setVerticalScrollBarPolicy(policy); });
    if (verticalScrollBar()->isVisible())
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    clear();
    ResetDocument(*m_template, doc);
    // The copy and the values in one edit: the editor lays the document out once.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    CopyContent(*m_template, m_content, doc);
    FilledPlaceholders filled;
    FillPlaceholders(doc, values, &filled);
    KeepPicturesAsPixmaps(doc);
    edit.endEditBlock();
    doc->setModified(false);
    m_filled = std::move(filled);
}

} // namespace pulvex

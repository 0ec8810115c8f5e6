#pragma once
// The Statistics tab's conclusion (rvECGConclusion): read-only rich text filled
// from the language folder's template after every analysis. Filling waits until
// the analysis has returned and the tab is shown, or until the document is asked
// for: an analysis never pays for it, and whoever reads it gets the latest
// analysis's conclusion.
#include "platform/richedit/RichTextEdit.h"
#include "review/ResultsDisplay.h"
#include "review/conclusion/ConclusionTexts.h"

#include <QTextDocumentFragment>
#include <QTextEdit>

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace pulvex {

// Size of the two chart pictures in the document; they are drawn at twice it.
inline constexpr QSize kConclusionChartSize{640, 240};
inline constexpr qreal kConclusionPictureRatio = 2;

// A chart drawn at `shown` size into a picture of twice the pixels that the
// document shows at `shown`.
QImage RenderChartPicture(QWidget* chart, const QSize& shown);

class TConclusionDisplay : public RichTextEdit, public TResultsDisplay {
    Q_OBJECT
public:
    explicit TConclusionDisplay(QWidget* parent = nullptr);

    // The hidden chart copies whose pictures the conclusion receives.
    std::function<QImage(const QSize&)> RRPicture;
    std::function<QImage(const QSize&)> SpectrumPicture;
    // The template of a session; the language folder's by default.
    std::function<QString(const QString& sessionID)> TemplateOf;

    // The filled conclusion of the latest analysis.
    QTextDocument* Conclusion();
    bool IsPending() const { return m_pending; }

    void ClearDisplay() override;
    void ShowAnalysis(const TSignalsViewModel& view) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillConclusionTemplate();

    bool m_pending = false;
    bool m_filling = false;
    // Where the last fill put its values, while the document is as it left it.
    std::optional<FilledPlaceholders> m_filled;
    QString m_sessionID;
    TConclusionData m_data;
    std::unique_ptr<QTextDocument> m_template;
    QTextDocumentFragment m_content; // the template's, made once
    QString m_templateFile;
    QDateTime m_templateTime;
    qint64 m_templateSize = -1;
};

} // namespace pulvex

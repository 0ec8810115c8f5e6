#pragma once
// The Indexes tab of the results view: the four index bars, their titles and
// the text with a heading and a category per index, refreshed after every
// analysis; hovering a bar's region opens the view's hint balloon.
#include "acquisition/analysis/RRData.h"
#include "review/ResultsDisplay.h"
#include "review/conclusion/ConclusionTexts.h"
#include "review/indexes/IntIndexes.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QTextBrowser;
class QToolButton;

namespace pulvex {

class TIndBar;
class TsAdaptBar;
class TsBiolStarBar;
class TsIndZdorovBar;
class TsIndStressBar;
class TMyHintWindow;

class TIntIndexesDisplay : public QWidget, public TResultsDisplay {
    Q_OBJECT
public:
    explicit TIntIndexesDisplay(QWidget* parent = nullptr);

    void ClearDisplay() override;
    void ShowAnalysis(const TSignalsViewModel& view) override;

    void FillIntegralIndexes(const TRRIndices& Ind);
    // The balloon over a bar's region, hidden for none.
    void OnIndShowHint(TIndBar* Sender, int X, int Y, const TRegionInfo* RI);
    // The statistics table's hints: text only, at a global position.
    void ShowTextHint(const QString& Text, const QPoint& TopLeft, int Width);
    void HideHint();
    // The view's one balloon, made on first need inside this widget's window.
    TMyHintWindow* IndHintWindow();
    void sbIntIndCopyClick();

    // The heading formats and category texts; the view supplies its own.
    std::function<TIndexTexts()> GetTexts;
    // The card's height, weight and sex, unsaved edits included.
    std::function<TCardTexts()> GetCard = CurrentCardTexts;

    QScrollArea* IntIndSB;
    QWidget* IntIndPanel;
    TsAdaptBar* HB;
    TsBiolStarBar* HBS;
    TsIndZdorovBar* VB;
    TsIndStressBar* VBS;
    QLabel* LIntIndexes1;
    QLabel* LIntIndexes2;
    QLabel* LIntIndexes3;
    QLabel* LIntIndexes4;
    QTextBrowser* RVIntIndexes1;
    QWidget* IntIndPCopy;
    QToolButton* sbIntIndCopy;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutPanel();
    QPointer<TMyHintWindow> m_hint;
};

// The default texts: the language tables' heading formats and categories.
TIndexTexts LangIndexTexts();

} // namespace pulvex

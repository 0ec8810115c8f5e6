#pragma once
// The results view of a seance: one session at a time, its signal with the
// R peaks the user corrects, the RR intervalogram, and the tabs where the
// analysis displays live. The main window creates the one instance
// fmSignalsView at start-up and keeps it for the program's lifetime.
#include "review/ResultsDisplay.h"
#include "review/SignalsViewModel.h"
#include "review/ViewTabs.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>

class QAction;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QScrollBar;
class QTabWidget;
class QToolButton;
class QPushButton;
class QSplitter;

namespace pulvex {

class PlotCanvas;
class SignalPlot;
class TAnalysisResultsDisplay;
class TIntIndexesDisplay;
class TConclusionDisplay;
class TMusicDisplay;
class TfrMusic;
class TAtlasDisplay;
class TSignalsViewExports;

class TfmSignalsview : public QWidget, public TResultsDisplay {
    Q_OBJECT
public:
    explicit TfmSignalsview(QWidget* owner = nullptr);
    ~TfmSignalsview() override;

    // ---- what the main window calls ----
    // Order before every change of session: SaveChanges(true), SetSessionView(ID),
    // SetSessionID(ID); SetSessionID("") before a new recording; SaveChanges(true)
    // on closing.
    void SetSessionView(const QString& sessionID);
    void SetSessionID(const QString& sessionID);
    // Loads the session on show again from its files (after its beats were re-detected).
    void ReloadSession();
    bool SaveChanges(bool showMessage);
    // The save button: SaveAllHook (the main window's own saving), then
    // SaveChanges(false). The exchange calls it to flush everything; false when
    // something could not be saved (its box said why).
    bool sbSaveClick();
    void Recalculate();
    void Clear();
    void FSetModified(bool v);
    void SetupAxis(PlotCanvas* chart, double minimum, double maximum);
    // The main window leaves the results view.
    void StopAtlasTimer();

    const QString& PrevSessionID() const { return Model.PrevSessionID; }

    // ---- where the analysis displays plug in ----
    // Puts content on a tab (tsSpectrum, tsHist, tsECGResults, tsintIndexes,
    // tsMusic, tsAtlas) or in Chart5Host (the scattergram beside the
    // intervalogram). A tab shows only once something is hosted on it.
    void HostDisplay(QWidget* tab, QWidget* content);
    // Refreshed by Recalculate after this view's own charts, in the order added.
    void AddDisplay(TResultsDisplay* display) { Model.AddDisplay(display); }

    std::function<bool()> SaveAllHook;
    // The re-detection of R peaks; btnRecalcRR shows (for an ECG) once it is set.
    std::function<void()> RecalcRRHandler;
    // Runs a modal dialog; tests replace it.
    std::function<int(QDialog&)> ExecDialog;

    TSignalsViewModel Model;

    // ---- controls ----
    QTabWidget* sPageControl1;
    QWidget* sTabSheet1;
    QWidget* tsSpectrum;
    QWidget* tsHist;
    QWidget* tsintIndexes;
    QWidget* tsECGResults;
    QWidget* tsAtlas;
    QWidget* tsMusic;
    QWidget* sPanel1;
    QLabel* sLabel2;
    QLabel* sLabel3;
    QDoubleSpinBox* seMin;
    QDoubleSpinBox* seMax;
    QToolButton* SBXZoomIn;
    QToolButton* SBXZoomOut;
    QPushButton* sbInvertECG;
    QPushButton* btnRecalcRR;
    QPushButton* sbSave;
    SignalPlot* Chart1;
    QScrollBar* ScrollBar1;
    QLabel* PanelTime;
    SignalPlot* Chart3;
    QToolButton* sbIVGZoom;
    QWidget* Chart5Host;
    QSplitter* m_rrRow = nullptr;
    // Scattergram, spectrum, pies, histogram and statistics table, hosted at creation.
    TAnalysisResultsDisplay* AnalysisDisplays = nullptr;
    // The Indexes tab: bars, texts and the view's hint balloon.
    TIntIndexesDisplay* IntIndexes = nullptr;
    // The statistics conclusion on tsECGResults.
    TConclusionDisplay* rvECGConclusion = nullptr;
    // The heart song on tsMusic, online variant only.
    std::unique_ptr<TMusicDisplay> MusicDisplay;
    TfrMusic* frMusic = nullptr;
    // The atlas on tsAtlas (online variant only, else none).
    TAtlasDisplay* Atlas = nullptr;
    // The export and copy buttons over the charts and the table.
    TSignalsViewExports* Exports = nullptr;
    QMenu* PopupMenu1;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;

    // Index texts for the integral indexes display.
    QString sIntIndexes_Stress[7];
    QString sIntIndexes_Health[4];
    QString sIntIndexes_Adaptation[5];
    QString sIntIndexes_Aging[4];
    QString sIntIndexesFmt_Stress, sIntIndexesFmt_Health, sIntIndexesFmt_Adaptation,
        sIntIndexesFmt_Aging;

    bool PMVisible = false;
    bool IsDown = false;
    bool CanMonitorInvalidRR = false;
    bool IsSetup = false;
    int XM = 0, YM = 0;

    // ---- handlers ----
    void seMinChange();
    void SBXZoomInClick();
    void SBXZoomOutClick();
    void ScrollBar1Change();
    void ScrollBar1Scroll(int action);
    void PopupMenu1Popup();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void sbInvertECGClick();
    void Chart3MouseDown(double x);
    void sbIVGZoomClick();
    // Leaving the signal tab with suspicious intervals asks first; false refuses.
    bool sPageControl1PageChanging(int index);
    void sPageControl1Change(int index);

    // TResultsDisplay: the signal chart and the intervalogram.
    void ClearDisplay() override;
    void ApplyIVGLimits(const TIVGLimits& limits) override;
    void ShowAnalysis(const TSignalsViewModel& view) override;

private:
    void BuildSignalTab();
    void AddIndexesDisplay();
    void TranslateTexts();
    // The signal panel's texts for an ECG; a pulse wave's replace some of them.
    void TranslateECGTexts();
    void SetupScrollBar();
    void ApplyTimeWindow(double start);
    void UpdateTabs();
    void UpdateXPos();
    // The atlas fades only while its tab is the active page.
    void SwitchAtlasTimer();
    void ChartContextMenu(const QPoint& pos);
    int Exec(QDialog& dialog);

    TViewTabs m_tabs;
    std::set<QWidget*> m_hosted;
    int m_lastPage = 0;
};

extern TfmSignalsview* fmSignalsView;

} // namespace pulvex

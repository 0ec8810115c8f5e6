#include "review/SignalsView.h"

#include "platform/core/Colors.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "plots/SignalPlot.h"
#include "review/IVGSetupUnit.h"
#include "review/ModalResults.h"
#include "midi/musicframe/MusicFrameUnit.h"
#include "review/MusicDisplay.h"
#include "review/RecalcRR.h"
#include "review/SessionIDs.h"
#include "review/SessionInvalidRR.h"
#include "platform/gui/WaitCursor.h"
#include "review/SignalsViewExports.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/analysis/FrequencyCharts.h"
#include "review/analysis/DisplayNumbers.h"
#include "review/indexes/IntIndexesDisplay.h"
#include "review/analysis/IntervalogramCharts.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "review/atlas/AtlasDisplay.h"
#include "shell/lang/LangTables.h"
#include "platform/gui/GuardedTabWidget.h"
#include "platform/gui/TabVisibility.h"
#include "shell/options/Options.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace pulvex {

TfmSignalsview* fmSignalsView = nullptr;

namespace {

const QColor kExcludedLabel = ColorFromBGR(0xBFBFFF);
const QColor kIntervalLabel = ColorFromBGR(0xBFFFFF);
const QColor kSuspiciousSpan = ColorFromBGR(0x00FFFF);

QString Lang(const char* key, const QString& def)
{
    return GetLangText(QLatin1String(key), def);
}

// `ms` is the translated unit, looked up once for all the beats.
QString IntervalLabel(int number, double intervalMs, const QString& ms)
{
    return QStringLiteral("%1 (%2 %3)").arg(number).arg(RoundHalfEven(intervalMs)).arg(ms);
}

QString MillisecondsUnit()
{
    return Lang("svf.unit.ms", QStringLiteral("мс"));
}

QDoubleSpinBox* MakeScaleEdit(QWidget* parent, double value)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(-1e6, 1e6);
    e->setDecimals(1);
    e->setSingleStep(1);
    e->setValue(value);
    e->setKeyboardTracking(false);
    e->setLocale(DisplayLocale());
    return e;
}

QToolButton* MakeToolButton(QWidget* parent, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(false);
    return b;
}

// The conclusion's last interval picture and what it showed.
struct TIntervalPicture {
    QImage Image;
    QSize Size;
    std::vector<std::pair<int, double>> Points;
    double AxisMin = 0, AxisMax = 0;

    bool Shows(const TIntervalogramData& d, const QSize& size) const
    {
        return !Image.isNull() && size == Size && d.AxisMin == AxisMin && d.AxisMax == AxisMax &&
               std::equal(d.Points.begin(), d.Points.end(), Points.begin(), Points.end(),
                          [](const TIntervalogramPoint& a, const std::pair<int, double>& b) {
                              return a.X == b.first && a.Y == b.second;
                          });
    }
    void Remember(const TIntervalogramData& d, const QSize& size)
    {
        Size = size;
        AxisMin = d.AxisMin;
        AxisMax = d.AxisMax;
        Points.clear();
        for (const TIntervalogramPoint& q : d.Points)
            Points.emplace_back(q.X, q.Y);
    }
};

} // namespace

TfmSignalsview::TfmSignalsview(QWidget* owner) : QWidget(owner)
{
    ExecDialog = [](QDialog& d) { return d.exec(); };
    RecalcRRHandler = [this] { btnRecalcRRClick(*this); };

    auto* pages = new TGuardedTabWidget(this);
    pages->PageChanging = [this](int index) { return sPageControl1PageChanging(index); };
    sPageControl1 = pages;
    sTabSheet1 = new QWidget;
    tsSpectrum = new QWidget;
    tsHist = new QWidget;
    tsintIndexes = new QWidget;
    tsECGResults = new QWidget;
    tsAtlas = new QWidget;
    tsMusic = new QWidget;
    sPageControl1->addTab(sTabSheet1, QStringLiteral("Кардиоинтервалография"));
    sPageControl1->addTab(tsSpectrum, QStringLiteral("Спектр"));
    sPageControl1->addTab(tsHist, QStringLiteral("Гистограмма"));
    sPageControl1->addTab(tsintIndexes, QStringLiteral("Индексы"));
    sPageControl1->addTab(tsECGResults, QStringLiteral("Статистика"));
    sPageControl1->addTab(tsAtlas, QStringLiteral("Атлас"));
    sPageControl1->addTab(tsMusic, QString());
    for (QWidget* tab : {tsSpectrum, tsHist, tsintIndexes, tsECGResults, tsAtlas, tsMusic}) {
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sPageControl1);

    BuildSignalTab();

    IsSetup = true;
    m_tabs = TabsAtCreation(OnlineVariant);
    UpdateTabs();
    TranslateTexts();
    Model.MovedRR = -1;
    Model.TimeInterval = kInitialTimeInterval;
    Chart1->setVisibleWindow(0, Model.TimeInterval * kSecondsPerDay);
    Chart1->setXTickStep(Model.TimeInterval * kSecondsPerDay / 10);
    IsSetup = false;

    Model.AddDisplay(this);
    AnalysisDisplays = new TAnalysisResultsDisplay(this);
    HostDisplay(Chart5Host, AnalysisDisplays->ScattergramChart());
    HostDisplay(tsSpectrum, AnalysisDisplays->SpectrumPage());
    HostDisplay(tsHist, AnalysisDisplays->HistogramPage());
    AnalysisDisplays->AttachIntervalogramTips(Chart3);
    AddDisplay(AnalysisDisplays);
    AddIndexesDisplay();
    rvECGConclusion = new TConclusionDisplay;
    // The interval picture shows the intervals, not their colours: excluding or including an
    // interval leaves it as it was, and it is not drawn again.
    const auto last = std::make_shared<TIntervalPicture>();
    rvECGConclusion->RRPicture = [this, last](const QSize& size) {
        if (!last->Shows(Model.Intervalogram, size)) {
            last->Image = RenderChartPicture(AnalysisDisplays->RRCopy(), size);
            last->Remember(Model.Intervalogram, size);
        }
        return last->Image;
    };
    // The conclusion on screen is filled with a new picture once the analysis returns: its
    // line is drawn on the pool while the other displays are filled.
    AnalysisDisplays->RRCopyChanged = [this, last] {
        if (!rvECGConclusion->isVisible() || last->Shows(Model.Intervalogram, kConclusionChartSize))
            return;
        SignalPlot* copy = AnalysisDisplays->RRCopy();
        copy->resize(kConclusionChartSize);
        copy->prepareStrokes(kConclusionPictureRatio);
    };
    rvECGConclusion->SpectrumPicture = [this](const QSize& size) {
        return RenderChartPicture(AnalysisDisplays->SpectrumCopy(), size);
    };
    HostDisplay(tsECGResults, rvECGConclusion);
    AddDisplay(rvECGConclusion);
    if (OnlineVariant) {
        Atlas = new TAtlasDisplay;
        HostDisplay(tsAtlas, Atlas);
        AddDisplay(Atlas);
    }
    if (m_tabs.Music) {
        MusicDisplay = std::make_unique<TMusicDisplay>(tsMusic);
        frMusic = MusicDisplay->frMusic;
        HostDisplay(tsMusic, frMusic);
        AddDisplay(MusicDisplay.get());
    }
    Exports = new TSignalsViewExports(this);
    connect(&Model, &TSignalsViewModel::modifiedChanged, sbSave, &QWidget::setEnabled);
    sbSave->setEnabled(false);

    connect(sPageControl1, &QTabWidget::currentChanged, this, &TfmSignalsview::sPageControl1Change);
    CanMonitorInvalidRR = false;
    sPageControl1->setCurrentIndex(0);
    CanMonitorInvalidRR = true;
}

TfmSignalsview::~TfmSignalsview()
{
    AnalysisDisplays->RRCopyChanged = nullptr; // it reads the model, which goes first
    // The chart borrows the mapped records; let go before the mapping closes.
    Model.RemoveDisplay(this);
    if (MusicDisplay)
        Model.RemoveDisplay(MusicDisplay.get());
    Chart1->clearSeries();
}

void TfmSignalsview::BuildSignalTab()
{
    sPanel1 = new QWidget(sTabSheet1);
    sLabel2 = new QLabel(QStringLiteral("ЭКГ, минимум"), sPanel1);
    sLabel3 = new QLabel(QStringLiteral("ЭКГ, максимум"), sPanel1);
    seMin = MakeScaleEdit(sPanel1, -800);
    seMax = MakeScaleEdit(sPanel1, 800);
    SBXZoomIn = MakeToolButton(sPanel1, QStringLiteral("+"));
    SBXZoomOut = MakeToolButton(sPanel1, QStringLiteral("−"));
    sbInvertECG = new QPushButton(QStringLiteral("Инверт. ЭКГ"), sPanel1);
    btnRecalcRR = new QPushButton(QStringLiteral("Пересчитать RR"), sPanel1);
    sbSave = new QPushButton(QStringLiteral("Сохранить изменения"), sPanel1);
    btnRecalcRR->setVisible(false);
    auto* top = new QHBoxLayout(sPanel1);
    top->setContentsMargins(4, 4, 4, 0);
    top->addWidget(sLabel2);
    top->addWidget(seMin);
    top->addSpacing(8);
    top->addWidget(sLabel3);
    top->addWidget(seMax);
    top->addSpacing(12);
    top->addWidget(SBXZoomIn);
    top->addWidget(SBXZoomOut);
    top->addSpacing(12);
    top->addWidget(sbInvertECG);
    top->addWidget(btnRecalcRR);
    top->addStretch();
    top->addWidget(sbSave);

    Chart1 = new SignalPlot(sTabSheet1);
    Chart1->setXAxisFormat(PlotCanvas::XAxisFormat::Time);
    Chart1->setValueRange(-800, 800);
    Chart1->setSeriesColor(QColor(0, 0, 160));
    Chart1->setMarkersDraggable(true);
    Chart1->setMarkerIntervalArrows(true);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    Chart1->setTitle(QStringLiteral("ЭКГ"));
    Chart1->addHorizontalLine({0, QColor(128, 128, 128), 1, false, true});
    Chart1->setMarkerLabeler([this](size_t i, QString& label, QColor& background) {
        const RRList& l = Model.RRList;
        if (i + 1 >= l.size())
            return;
        label = IntervalLabel(int(i + 1), double(l[i + 1].Rtime) - l[i].Rtime, MillisecondsUnit());
        background = l[i].IsBad ? kExcludedLabel : kIntervalLabel;
    });
    Chart1->setMinimumHeight(220);

    ScrollBar1 = new QScrollBar(Qt::Horizontal, sTabSheet1);
    ScrollBar1->setRange(0, 10000);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    PanelTime = new QLabel(sTabSheet1);
    PanelTime->setFrameShape(QFrame::StyledPanel);
    PanelTime->setAlignment(Qt::AlignCenter);
    PanelTime->setMinimumWidth(
        PanelTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000 / 00:00:00.000")) +
        16);
    auto* scrollRow = new QHBoxLayout;
    scrollRow->setContentsMargins(4, 0, 4, 0);
    scrollRow->addWidget(ScrollBar1, 1);
    scrollRow->addWidget(PanelTime);

    Chart3 = new SignalPlot;
    Chart3->setXAxisFormat(PlotCanvas::XAxisFormat::Number);
    Chart3->setXTickMinimumStep(1); // beat numbers
    Chart3->setSeriesStyle(SignalPlot::SeriesStyle::Area);
    Chart3->setSeriesColor(QColor(60, 60, 140));
    Chart3->setClampMouseToData(false);
    Chart3->setValueRange(300, 1700);
    Chart3->setVisibleWindow(0, 1);
    sbIVGZoom = MakeToolButton(Chart3, QStringLiteral("↕"));
    sbIVGZoom->move(4, 4);
    Chart5Host = new QWidget;
    auto* hostLayout = new QVBoxLayout(Chart5Host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    Chart5Host->setVisible(false);
    auto* rrRow = new QSplitter(Qt::Horizontal);
    m_rrRow = rrRow;
    rrRow->addWidget(Chart3);
    rrRow->addWidget(Chart5Host);
    rrRow->setStretchFactor(0, 3);
    rrRow->setStretchFactor(1, 1);

    auto* upper = new QWidget;
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(2);
    upperLayout->addWidget(Chart1, 1);
    upperLayout->addLayout(scrollRow);
    auto* split = new QSplitter(Qt::Vertical, sTabSheet1);
    split->addWidget(upper);
    split->addWidget(rrRow);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    auto* tabLayout = new QVBoxLayout(sTabSheet1);
    tabLayout->setContentsMargins(0, 0, 0, 4);
    tabLayout->setSpacing(2);
    tabLayout->addWidget(sPanel1);
    tabLayout->addWidget(split, 1);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Исключить из обработки RR-интервал"));
    N2 = PopupMenu1->addAction(QStringLiteral("Включить в обработку RR-интервал"));
    N3 = PopupMenu1->addAction(QStringLiteral("Вставить новый маркер R-зубца"));
    N4 = PopupMenu1->addAction(QStringLiteral("Удалить маркер  R-зубца"));

    connect(seMin, &QDoubleSpinBox::valueChanged, this, &TfmSignalsview::seMinChange);
    connect(seMax, &QDoubleSpinBox::valueChanged, this, &TfmSignalsview::seMinChange);
    connect(SBXZoomIn, &QToolButton::clicked, this, &TfmSignalsview::SBXZoomInClick);
    connect(SBXZoomOut, &QToolButton::clicked, this, &TfmSignalsview::SBXZoomOutClick);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TfmSignalsview::ScrollBar1Change);
    connect(ScrollBar1, &QScrollBar::actionTriggered, this, &TfmSignalsview::ScrollBar1Scroll);
    connect(sbInvertECG, &QPushButton::clicked, this, &TfmSignalsview::sbInvertECGClick);
    connect(btnRecalcRR, &QPushButton::clicked, this, [this] {
        if (RecalcRRHandler)
            RecalcRRHandler();
    });
    connect(sbSave, &QPushButton::clicked, this, &TfmSignalsview::sbSaveClick);
    connect(sbIVGZoom, &QToolButton::clicked, this, &TfmSignalsview::sbIVGZoomClick);
    connect(N1, &QAction::triggered, this, &TfmSignalsview::N1Click);
    connect(N2, &QAction::triggered, this, &TfmSignalsview::N2Click);
    connect(N3, &QAction::triggered, this, &TfmSignalsview::N3Click);
    connect(N4, &QAction::triggered, this, &TfmSignalsview::N4Click);
    connect(Chart1, &QWidget::customContextMenuRequested, this, &TfmSignalsview::ChartContextMenu);
    connect(Chart1, &SignalPlot::markerDragged, this, [this](int index, double time) {
        IsDown = true;
        Model.MovedRR = index;
        Model.MoveBeat(index, float(time * 1000));
        // The labels of both intervals at the moving beat are made from the beats
        // when painted, so they follow it.
        Chart1->update();
    });
    connect(Chart1, &SignalPlot::markerDragFinished, this, [this](int, double) {
        IsDown = false;
        Model.MovedRR = -1;
        if (Model.IsChanged) {
            WaitCursor wait;
            Model.FinishMove();
        }
    });
    connect(Chart3, &PlotCanvas::plotPressed, this,
            [this](double x, double, Qt::MouseButton button, Qt::KeyboardModifiers) {
                if (button == Qt::LeftButton)
                    Chart3MouseDown(x);
            });
}

void TfmSignalsview::TranslateTexts()
{
    TranslateECGTexts();
    N1->setText(Lang("svf.pm1", N1->text()));
    N2->setText(Lang("svf.pm2", N2->text()));
    N3->setText(Lang("svf.pm3", N3->text()));
    N4->setText(Lang("svf.pm4", N4->text()));
    btnRecalcRR->setText(Lang("svf.rr.btn2", btnRecalcRR->text()));
    btnRecalcRR->setToolTip(Lang("svf.rr.btn2.hint", QStringLiteral("Пересчитать RR-интервалы")));
    sbIVGZoom->setToolTip(Lang("SV.sbIVGZoom.Hint", QStringLiteral("???")));
    sbSave->setText(Lang("svf.rr.btn3", sbSave->text()));
    sbSave->setToolTip(
        Lang("svf.rr.btn3.hint", QStringLiteral("Сохранить изменение RR-интервалов")));
    Chart1->setLeftTitle(Lang("svf.rr.chart1.lt", QStringLiteral("Амплитуда, мкВ")));
    Chart1->setBottomTitle(Lang("svf.rr.chart1.bt", QStringLiteral("Время, мин:сек")));
    Chart3->setTitle(Lang("svf.rr.chart2.tt", QStringLiteral("Кардиоинтервалограмма")));
    Chart3->setLeftTitle(
        Lang("svf.rr.chart2.lt", QStringLiteral("Длительность кардиоинтервала, мс")));
    Chart3->setBottomTitle(
        Lang("svf.rr.chart2.bt", QStringLiteral("Порядковый номер кардиоинтервала")));
    sPageControl1->setTabText(0, OnlineVariant
                                     ? Lang("svf.tab1_tavix.rr", sPageControl1->tabText(0))
                                     : Lang("svf.tab1.rr", sPageControl1->tabText(0)));
    auto retitle = [this](QWidget* tab, const char* key) {
        const int i = sPageControl1->indexOf(tab);
        sPageControl1->setTabText(i, Lang(key, sPageControl1->tabText(i)));
    };
    retitle(tsSpectrum, "svf.tab2.spec");
    retitle(tsHist, "svf.tab3.hist");
    retitle(tsECGResults, "svf.tab5.stat");
    retitle(tsintIndexes, "svf.tab4.int_ind");
    retitle(tsAtlas, "SV.Tab.Atlas");
    if (m_tabs.Music)
        retitle(tsMusic, "Music.Tab");

    // Category texts: the index's key followed by the category number.
    auto categories = [](const QString& prefix, QString* texts, int count) {
        for (int i = 0; i < count; ++i)
            texts[i] = GetLangText(prefix + QString::number(i + 1), QString());
    };
    categories(QStringLiteral("svf.intind3."), sIntIndexes_Stress, 7);
    categories(QStringLiteral("svf.intind1."), sIntIndexes_Health, 4);
    categories(QStringLiteral("svf.intind2."), sIntIndexes_Adaptation, 5);
    categories(QStringLiteral("svf.intind4."), sIntIndexes_Aging, 4);
    sIntIndexesFmt_Stress = Lang("svf.intind.fmt3", QString());
    sIntIndexesFmt_Health = Lang("svf.intind.fmt1", QString());
    sIntIndexesFmt_Adaptation = Lang("svf.intind.fmt2", QString());
    sIntIndexesFmt_Aging = Lang("svf.intind.fmt4", QString());
}

void TfmSignalsview::TranslateECGTexts()
{
    sLabel2->setText(Lang("svf.rr.l1", QStringLiteral("ЭКГ, минимум")));
    sLabel3->setText(Lang("svf.rr.l2", QStringLiteral("ЭКГ, максимум")));
    sbInvertECG->setText(Lang("svf.rr.btn1", QStringLiteral("Инверт. ЭКГ")));
    sbInvertECG->setToolTip(Lang("svf.rr.btn1.hint", QStringLiteral("Отобразить зеркально ЭКГ")));
    Chart1->setTitle(Lang("svf.rr.chart1.tt", QStringLiteral("ЭКГ")));
}

// ---- sessions ----

void TfmSignalsview::SetSessionView(const QString& sessionID)
{
    float minimum = float(seMin->value()), maximum = float(seMax->value());
    const TDataViewType type = Model.SetSessionView(sessionID, minimum, maximum);
    if (type == dvtECG) {
        TranslateECGTexts();
    } else if (type == dvtPPG) {
        sLabel2->setText(Lang("svf.rr.l1.ppg", sLabel2->text()));
        sLabel3->setText(Lang("svf.rr.l2.ppg", sLabel3->text()));
        Chart1->setTitle(Lang("svf.rr.chart1.tt.ppg", Chart1->title()));
    }
    if (type != dvtNone) {
        seMin->setValue(minimum);
        seMax->setValue(maximum);
        seMinChange();
    }
    sPanel1->setVisible(type != dvtNone);
    sbInvertECG->setVisible(type == dvtECG);
    btnRecalcRR->setVisible(type == dvtECG && RecalcRRHandler);
}

void TfmSignalsview::SetSessionID(const QString& sessionID)
{
    SwitchAtlasTimer();
    if (!Model.SetSessionID(sessionID))
        return;
    IsDown = false;
    PMVisible = false;
    m_tabs = TabsForSession(OnlineVariant, sessionID);
    UpdateTabs();
    SwitchAtlasTimer();
    Chart1->setSeries(Model.SignalPairs(), Model.SignalCount(), Model.SignalSummary());
    Chart1->setValuesNegated(Model.InverseSignal);
    SetupScrollBar();
}

void TfmSignalsview::ReloadSession()
{
    const QString id = Model.PrevSessionID;
    Model.PrevSessionID = QStringLiteral(" "); // no identifier equals it
    SetSessionID(id);
}

bool TfmSignalsview::SaveChanges(bool showMessage)
{
    return Model.SaveChanges(showMessage);
}

bool TfmSignalsview::sbSaveClick()
{
    const bool hooked = !SaveAllHook || SaveAllHook();
    return SaveChanges(false) && hooked;
}

void TfmSignalsview::Recalculate()
{
    WaitCursor wait;
    Model.Recalculate();
}

void TfmSignalsview::Clear()
{
    Model.Clear();
}

void TfmSignalsview::FSetModified(bool v)
{
    Model.FSetModified(v);
}

void TfmSignalsview::HostDisplay(QWidget* tab, QWidget* content)
{
    if (!tab || !content)
        return;
    if (tab->layout())
        tab->layout()->addWidget(content);
    m_hosted.insert(tab);
    UpdateTabs();
}

void TfmSignalsview::UpdateTabs()
{
    const std::pair<QWidget*, bool> tabs[] = {
        {tsSpectrum, m_tabs.Spectrum},     {tsHist, m_tabs.Hist},   {tsintIndexes, m_tabs.Indexes},
        {tsECGResults, m_tabs.Statistics}, {tsAtlas, m_tabs.Atlas}, {tsMusic, m_tabs.Music},
    };
    for (const auto& [tab, shown] : tabs)
        SetTabShown(sPageControl1, tab, shown && m_hosted.count(tab));
    const bool scattergram = m_hosted.count(Chart5Host) > 0;
    if (scattergram && Chart5Host->isHidden())
        m_rrRow->setSizes({640, 300}); // a hidden widget shown in a splitter starts at its minimum
    Chart5Host->setVisible(scattergram);
}

// ---- the signal chart ----

void TfmSignalsview::ClearDisplay()
{
    Chart1->clearSeries();
    Chart1->clearMarkers();
    Chart1->setBands({});
    Chart3->clearSeries();
}

void TfmSignalsview::ApplyIVGLimits(const TIVGLimits& limits)
{
    Chart3->setValueRange(limits.Low, limits.High);
}

void TfmSignalsview::ShowAnalysis(const TSignalsViewModel& view)
{
    const RRList& l = view.RRList;
    // Only the marker times for a whole day of beats; the labels are made for the
    // few markers a paint shows.
    std::vector<PlotMarker> markers(l.size());
    std::vector<PlotBand> bands;
    for (size_t i = 0; i < l.size(); ++i) {
        PlotMarker& m = markers[i];
        m.time = double(l[i].Rtime) / 1000;
        if (i + 1 < l.size() && l[i].IsYellow)
            bands.push_back({Qt::Vertical, m.time, double(l[i + 1].Rtime) / 1000, kSuspiciousSpan});
    }
    Chart1->setMarkers(std::move(markers));
    Chart1->setBands(std::move(bands));

    ShowIntervalogram(*Chart3, view.Intervalogram, true);
    Chart1->update();
}

void TfmSignalsview::SetupAxis(PlotCanvas* chart, double minimum, double maximum)
{
    const TAxisRange r = SetupAxisRange(minimum, maximum);
    chart->setValueRange(r.Bottom, r.Top);
}

void TfmSignalsview::seMinChange()
{
    if (IsSetup)
        return;
    Model.RememberAmplitude(float(seMin->value()), float(seMax->value()));
    SetupAxis(Chart1, seMin->value(), seMax->value());
}

void TfmSignalsview::ApplyTimeWindow(double start)
{
    const double width = Model.TimeInterval * kSecondsPerDay;
    Chart1->setVisibleWindow(start * kSecondsPerDay, width);
    Chart1->setXTickStep(width / 10);
}

void TfmSignalsview::SBXZoomInClick()
{
    Model.TimeInterval = ZoomInInterval(Model.TimeInterval);
    ApplyTimeWindow(Chart1->visibleStart() / kSecondsPerDay);
}

void TfmSignalsview::SBXZoomOutClick()
{
    Model.TimeInterval = ZoomOutInterval(Model.TimeInterval);
    ApplyTimeWindow(Chart1->visibleStart() / kSecondsPerDay);
}

void TfmSignalsview::SetupScrollBar()
{
    const qsizetype length = std::min<qsizetype>(Model.ScrollLength, INT_MAX);
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setPageStep(1);
    if (length <= 0) {
        ScrollBar1->setEnabled(false);
    } else {
        ScrollBar1->setMaximum(int(length));
        ScrollBar1->setEnabled(true);
    }
    ScrollBar1->setValue(0);
    ScrollBar1Change();
}

void TfmSignalsview::ScrollBar1Change()
{
    const int maximum = ScrollBar1->maximum();
    if (maximum <= 0) {
        PanelTime->clear();
        return;
    }
    const double start = WindowStartFor(ScrollBar1->value(), maximum, Model.LastSampleTime);
    ApplyTimeWindow(start);
    PanelTime->setText(PanelTimeText(start, Model.LastSampleTime));
}

void TfmSignalsview::ScrollBar1Scroll(int action)
{
    TScrollCode code = TScrollCode::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = TScrollCode::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = TScrollCode::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = TScrollCode::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = TScrollCode::PageDown;
        break;
    default:
        return;
    }
    ScrollBar1->setSliderPosition(ScrollPositionFor(code, ScrollBar1->sliderPosition(),
                                                    ScrollBar1->maximum(), Model.TimeInterval,
                                                    Model.LastSampleTime));
}

// ---- corrections ----

void TfmSignalsview::UpdateXPos()
{
    for (TRRData& d : Model.RRList)
        d.XPos = int(std::floor(Chart1->xToPixel(double(d.Rtime) / 1000)));
}

void TfmSignalsview::ChartContextMenu(const QPoint& pos)
{
    XM = pos.x();
    YM = pos.y();
    PopupMenu1Popup();
    PopupMenu1->exec(Chart1->mapToGlobal(pos));
    PMVisible = false;
    Model.MovedRR = -1;
}

void TfmSignalsview::PopupMenu1Popup()
{
    PMVisible = true;
    UpdateXPos();
    Model.MenuRR = Chart1->markerIntervalAt(XM);
    if (Model.MenuRR >= 0) {
        const bool bad = Model.RRList[size_t(Model.MenuRR)].IsBad;
        N1->setEnabled(!bad);
        N2->setEnabled(bad);
    }
    Model.MenuRR1 = Chart1->markerNear(XM, 3);
    N1->setVisible(Model.MenuRR >= 0);
    N2->setVisible(Model.MenuRR >= 0);
    N3->setVisible(true);
    N4->setVisible(Model.MenuRR1 >= 0);
}

void TfmSignalsview::N1Click()
{
    WaitCursor wait;
    Model.SetIntervalBad(Model.MenuRR, true);
}

void TfmSignalsview::N2Click()
{
    WaitCursor wait;
    Model.SetIntervalBad(Model.MenuRR, false);
}

void TfmSignalsview::N3Click()
{
    // A menu opened over an axis inserts at the nearest time the plot shows,
    // inside the recording.
    double t = std::clamp(Chart1->pixelToX(XM), Chart1->visibleStart(), Chart1->visibleEnd());
    t = std::clamp(t, 0.0, std::max(0.0, Model.LastSampleTime * kSecondsPerDay));
    WaitCursor wait;
    Model.InsertBeat(float(t * 1000));
}

void TfmSignalsview::N4Click()
{
    WaitCursor wait;
    Model.DeleteBeat(Model.MenuRR1);
}

void TfmSignalsview::sbInvertECGClick()
{
    if (ShowMessage(MsgKind::Confirmation, QString(),
                    Lang("svf.msg2", QStringLiteral("Инвертировать ЭКГ?")), mbYes | mbNo,
                    this) != mbYes)
        return;
    if (Model.ToggleInverseSignal())
        Chart1->setValuesNegated(Model.InverseSignal);
}

// ---- the intervalogram ----

void TfmSignalsview::Chart3MouseDown(double x)
{
    const double k = std::trunc(x) - 1;
    if (k < 0 || k >= double(Model.RRList.size()) || !(Model.LastSampleTime > 0))
        return;
    const int position =
        PositionForBeat(Model.RRList[size_t(k)].Rtime, ScrollBar1->maximum(), Model.LastSampleTime);
    if (position >= 0)
        ScrollBar1->setValue(position);
}

void TfmSignalsview::sbIVGZoomClick()
{
    if (Model.PrevSessionID.isEmpty())
        return;
    std::unique_ptr<TfmIVGSetup> own;
    TfmIVGSetup* dlg = fmIVGSetup;
    if (!dlg) {
        own = std::make_unique<TfmIVGSetup>(this);
        dlg = own.get();
    }
    const TIVGSetting setting = ReadIVGLimits(Database, Model.PrevSessionID);
    dlg->EnsureBuilt();
    if (setting.Scope)
        (*setting.Scope == TIVGScope::Observation ? dlg->rbObservation : dlg->rbPatient)
            ->setChecked(true);
    dlg->edtMin->setValue(setting.Limits.Low);
    dlg->edtMax->setValue(setting.Limits.High);
    if (Exec(*dlg) != mrOk)
        return;
    const TIVGLimits limits{float(dlg->edtMin->value()), float(dlg->edtMax->value())};
    SaveIVGLimits(Database, Model.PrevSessionID,
                  dlg->rbObservation->isChecked() ? TIVGScope::Observation : TIVGScope::Patient,
                  limits);
    Model.ApplyIVGLimits(limits);
}

int TfmSignalsview::Exec(QDialog& dialog)
{
    return ExecDialog ? ExecDialog(dialog) : dialog.exec();
}

// ---- tabs ----

bool TfmSignalsview::sPageControl1PageChanging(int index)
{
    if (!Model.NeedsInvalidRRWarning(index == 0, CanMonitorInvalidRR) || !fmSessionInvalidRR)
        return true;
    fmSessionInvalidRR->Prepare(
        Lang("svf.artefacts.caption", QString()), Model.InvalidRRWarningText(),
        Lang("svf.artefacts.btn1", QStringLiteral("Вернуться к редактированию")),
        Lang("svf.artefacts.btn2", QStringLiteral("Принять, как есть")));
    Model.IgnoreInvalidRR = Exec(*fmSessionInvalidRR) == mrYes;
    if (Model.IgnoreInvalidRR)
        return true;
    sPageControl1->setCurrentIndex(0);
    return false;
}

void TfmSignalsview::sPageControl1Change(int index)
{
    m_lastPage = index;
    SwitchAtlasTimer();
}

void TfmSignalsview::SwitchAtlasTimer()
{
    if (Atlas)
        Atlas->SetTimerRunning(sPageControl1->currentWidget() == tsAtlas);
}

void TfmSignalsview::StopAtlasTimer()
{
    if (Atlas)
        Atlas->SetTimerRunning(false);
}

} // namespace pulvex

namespace pulvex {

// ---- integral indexes ----

void TfmSignalsview::AddIndexesDisplay()
{
    IntIndexes = new TIntIndexesDisplay;
    IntIndexes->GetTexts = [this] {
        TIndexTexts t;
        t.FmtHealth = sIntIndexesFmt_Health;
        t.FmtStress = sIntIndexesFmt_Stress;
        t.FmtAdaptation = sIntIndexesFmt_Adaptation;
        t.FmtAging = sIntIndexesFmt_Aging;
        t.Health = QStringList(std::begin(sIntIndexes_Health), std::end(sIntIndexes_Health));
        t.Stress = QStringList(std::begin(sIntIndexes_Stress), std::end(sIntIndexes_Stress));
        t.Adaptation =
            QStringList(std::begin(sIntIndexes_Adaptation), std::end(sIntIndexes_Adaptation));
        t.Aging = QStringList(std::begin(sIntIndexes_Aging), std::end(sIntIndexes_Aging));
        return t;
    };
    HostDisplay(tsintIndexes, IntIndexes);
    AddDisplay(IntIndexes);
    // The statistics table's hints open the same balloon as the bars.
    connect(AnalysisDisplays, &TAnalysisDisplays::StatisticsHintRequested, IntIndexes,
            &TIntIndexesDisplay::ShowTextHint);
    connect(AnalysisDisplays, &TAnalysisDisplays::StatisticsHintHidden, IntIndexes,
            &TIntIndexesDisplay::HideHint);
}

} // namespace pulvex

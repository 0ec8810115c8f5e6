#include "sessions/fmTraining.h"

#include "plots/BarPlot.h"
#include "plots/SignalPlot.h"
#include "sessions/PlayBeep.h"
#include "sessions/SessionRecords.h"
#include "sessions/TrainingDevices.h"
#include "sessions/fmSesMessage.h"
#include "shell/Database.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

TfmTraining* fmTraining = nullptr;

namespace {

const QColor kSignalColor(20, 70, 150);
const QColor kRRColor(200, 60, 40);
const QColor kThresholdColor(0, 0, 255);
const QColor kBeatColor(220, 40, 40);

QDoubleSpinBox* MakeSpin(QWidget* parent, double lo, double hi, int decimals, double step)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(lo, hi);
    e->setDecimals(decimals);
    e->setSingleStep(step);
    // Shown with the decimal comma; stored as dot text by the controller.
    e->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    e->setKeyboardTracking(false);
    return e;
}

QPixmap Grayed(const QPixmap& pm)
{
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(img);
}

} // namespace

TfmTraining::TfmTraining(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    BuildWindow();
    TranslateTexts();
    m_pics = LoadGamePictures(AppDir + QStringLiteral("Pics/"));
    if (!m_pics.GameRoses.isEmpty()) {
        // The indicator: the full rose in colour at or above the threshold, grey below.
        const QImage& full = m_pics.GameRoses.last();
        m_roseGreen =
            QPixmap::fromImage(QImage(QStringLiteral("%1Pics/R%2.png")
                                          .arg(AppDir)
                                          .arg(m_pics.GameRoses.size(), 2, 10, QChar(u'0')))
                                   .scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (m_roseGreen.isNull())
            m_roseGreen = QPixmap::fromImage(
                full.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_roseGray = Grayed(m_roseGreen);
    }
    Timer1.setInterval(100);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { m_ctl->ReadTick(); });
    connect(&Timer2, &QTimer::timeout, this, [this] { m_ctl->CountdownTick(); });

    TTrainingEnvironment env;
    env.Devices = DefaultTrainingDeviceAccess();
    m_files = std::make_unique<TBFDSessionFiles>();
    m_settings = std::make_unique<TPatientSettings>(&Database);
    env.Files = m_files.get();
    env.Settings = m_settings.get();
    env.Now = [] { return QDateTime::currentDateTime(); };
    env.Beep = [] { PlayBeep(); };
    SetEnvironment(std::move(env));
}

TfmTraining::~TfmTraining() = default;

void TfmTraining::SetEnvironment(TTrainingEnvironment env)
{
    if (!env.SesMessage)
        env.SesMessage = fmSesMessage;
    m_ctl = std::make_unique<TTrainingController>(std::move(env));
    m_ctl->SetView(this);
    m_ctl->SetRoseCount(int(m_pics.GameRoses.size()));
    m_ctl->SetPlayBeep(cbPlayBeep->isChecked());
    m_ctl->SetInvert(cbInvert->isChecked());
}

// ---- layout ----

void TfmTraining::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addWidget(BuildHeader());

    auto* body = new QHBoxLayout();
    body->setSpacing(8);
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setDocumentMode(true);

    tsMonitoring = new QWidget();
    auto* mon = new QVBoxLayout(tsMonitoring);
    mon->setContentsMargins(0, 6, 0, 0);
    Chart1 = new SignalPlot(tsMonitoring);
    Chart1->setSeriesColor(kSignalColor);
    Chart1->setSeriesWidth(1.4);
    Chart3 = new SignalPlot(tsMonitoring);
    Chart3->setSeriesColor(kRRColor);
    Chart3->setSeriesWidth(2);
    Chart4 = new SignalPlot(tsMonitoring); // the spectrum chart is kept hidden
    Chart4->hide();
    mon->addWidget(Chart1, 3);
    mon->addWidget(Chart3, 2);
    PlotHLine line;
    line.color = kThresholdColor;
    line.width = 2;
    line.draggable = false;
    line.visible = false;
    m_threshLine1 = Chart3->addHorizontalLine(line);
    sPageControl1->addTab(tsMonitoring, QString());

    tsMedia = new QWidget();
    auto* media = new QGridLayout(tsMedia);
    media->setContentsMargins(0, 6, 0, 0);
    PaintBox1 = new QWidget(tsMedia);
    PaintBox1->setMinimumSize(240, 240);
    PaintBox1->installEventFilter(this);
    Chart5 = new SignalPlot(tsMedia);
    Chart5->setSeriesColor(kSignalColor);
    Chart5->setMinimumHeight(110);
    Chart5->setMaximumHeight(170);
    ChartBarRR = new BarPlot(tsMedia);
    ChartBarRR->setSlotCount(1);
    ChartBarRR->setXAxisFormat(PlotCanvas::XAxisFormat::None);
    ChartBarRR->setBarWidthFraction(0.6);
    ChartBarRR->setMinimumWidth(150);
    ChartBarRR->setMaximumWidth(240);
    ChartBarRR->setBarColorRule([this](int, double v) {
        return v >= m_ctl->ThresholdRR() ? QColor(46, 160, 67) : QColor(150, 150, 150);
    });
    m_threshLine2 = ChartBarRR->addHorizontalLine(line);
    auto* side = new QVBoxLayout();
    m_flowersHeading = new QLabel(tsMedia);
    m_flowersHeading->setAlignment(Qt::AlignCenter);
    LFlowersCnt = new QLabel(QStringLiteral("0"), tsMedia);
    LFlowersCnt->setAlignment(Qt::AlignCenter);
    QFont big = LFlowersCnt->font();
    big.setPointSizeF(big.pointSizeF() * 3);
    big.setBold(true);
    LFlowersCnt->setFont(big);
    LFlowersCnt->setStyleSheet(QStringLiteral("color: rgb(180, 20, 50);"));
    side->addWidget(m_flowersHeading);
    side->addWidget(LFlowersCnt);
    side->addWidget(ChartBarRR, 1);
    media->addWidget(PaintBox1, 0, 0);
    media->addLayout(side, 0, 1);
    media->addWidget(Chart5, 1, 0, 1, 2);
    media->setColumnStretch(0, 1);
    media->setRowStretch(0, 1);
    sPageControl1->addTab(tsMedia, QString());

    for (PlotCanvas* c : {static_cast<PlotCanvas*>(Chart3), static_cast<PlotCanvas*>(ChartBarRR)})
        connect(c, &PlotCanvas::horizontalLineDragFinished, this,
                [this](int, double value) { m_ctl->ThresholdDragged(float(value)); });

    body->addWidget(sPageControl1, 1);
    pSetup = static_cast<QFrame*>(BuildSetupPanel());
    body->addWidget(pSetup);
    root->addLayout(body, 1);
    resize(1100, 720);
}

QWidget* TfmTraining::BuildHeader()
{
    auto* header = new QFrame(this);
    header->setFrameShape(QFrame::StyledPanel);
    header->setStyleSheet(QStringLiteral("QFrame#header { background: rgb(244, 247, 251); }"));
    header->setObjectName(QStringLiteral("header"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(14);
    sLabelFX11 = new QLabel(header);
    QFont cap = sLabelFX11->font();
    cap.setPointSizeF(cap.pointSizeF() * 1.6);
    cap.setBold(true);
    sLabelFX11->setFont(cap);
    h->addWidget(sLabelFX11);
    h->addStretch();
    ImgRose = new QLabel(header);
    ImgRose->setFixedSize(56, 56);
    ImgRose->setAlignment(Qt::AlignCenter);
    h->addWidget(ImgRose);
    lTime1 = new QLabel(header);
    QFont time = lTime1->font();
    time.setPointSizeF(time.pointSizeF() * 1.6);
    time.setBold(true);
    lTime1->setFont(time);
    lTime1->setMinimumWidth(70);
    lTime1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gTime = new QProgressBar(header);
    gTime->setTextVisible(false);
    gTime->setFixedWidth(220);
    gTime->setFixedHeight(14);
    lTime2 = new QLabel(header);
    lTime2->setFont(time);
    lTime2->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    h->addWidget(lTime1);
    h->addWidget(gTime);
    h->addWidget(lTime2);
    h->addSpacing(10);
    sbStart = new QPushButton(header);
    sbStart->setMinimumSize(190, 46);
    QFont bf = sbStart->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.25);
    bf.setBold(true);
    sbStart->setFont(bf);
    sbStart->setAutoDefault(false);
    connect(sbStart, &QPushButton::clicked, this, [this] { m_ctl->StartClick(); });
    h->addWidget(sbStart);
    bSetup = new QToolButton(header);
    bSetup->setMinimumHeight(46);
    bSetup->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(bSetup, &QToolButton::clicked, this,
            [this] { pSetup->setVisible(!pSetup->isVisible()); });
    h->addWidget(bSetup);
    return header;
}

QWidget* TfmTraining::BuildSetupPanel()
{
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedWidth(270);
    auto* v = new QVBoxLayout(panel);
    auto* heading = new QLabel(panel);
    heading->setObjectName(QStringLiteral("setupHeading"));
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    v->addWidget(heading);

    auto* scale = new QGroupBox(panel);
    scale->setObjectName(QStringLiteral("scaleGroup"));
    auto* sf = new QFormLayout(scale);
    edtScaleMin = MakeSpin(scale, -100000, 100000, 1, 50);
    edtScaleMax = MakeSpin(scale, -100000, 100000, 1, 50);
    edtScaleMin->hide();
    edtScaleMax->hide();
    edtScaleInterval = MakeSpin(scale, 0.5, 120, 1, 0.5);
    sf->addRow(new QLabel(scale), edtScaleInterval);
    v->addWidget(scale);

    auto* rr = new QGroupBox(panel);
    rr->setObjectName(QStringLiteral("rrGroup"));
    auto* rf = new QFormLayout(rr);
    edtRRMin = MakeSpin(rr, 0, 5000, 1, 50);
    edtRRMax = MakeSpin(rr, 0, 5000, 1, 50);
    edtRRTime = MakeSpin(rr, 1, 3600, 1, 5);
    rf->addRow(new QLabel(rr), edtRRMin);
    rf->addRow(new QLabel(rr), edtRRMax);
    rf->addRow(new QLabel(rr), edtRRTime);
    v->addWidget(rr);

    cbPlayBeep = new QCheckBox(panel);
    v->addWidget(cbPlayBeep);

    sGroupBox2 = new QGroupBox(panel);
    auto* af = new QFormLayout(sGroupBox2);
    cbInvert = new QCheckBox(sGroupBox2);
    cbAlgorithmManual = new QCheckBox(sGroupBox2);
    edtAlgorithmThreshold = MakeSpin(sGroupBox2, 0, 10000, 0, 10);
    edtAlgorithmSkipTime = MakeSpin(sGroupBox2, 0, 3000, 0, 10);
    af->addRow(cbInvert);
    af->addRow(cbAlgorithmManual);
    af->addRow(new QLabel(sGroupBox2), edtAlgorithmThreshold);
    af->addRow(new QLabel(sGroupBox2), edtAlgorithmSkipTime);
    v->addWidget(sGroupBox2);
    v->addStretch();
    sSpeedButton1 = new QPushButton(panel);
    sSpeedButton1->setAutoDefault(false);
    v->addWidget(sSpeedButton1);

    connect(edtScaleInterval, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetScaleInterval(float(x));
    });
    connect(edtRRTime, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRTime(float(x));
    });
    connect(edtRRMin, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRMin(float(x));
    });
    connect(edtRRMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRMax(float(x));
    });
    auto algorithm = [this] {
        if (!m_refreshing)
            m_ctl->SetAlgorithm(cbAlgorithmManual->isChecked(),
                                float(edtAlgorithmThreshold->value()),
                                float(edtAlgorithmSkipTime->value()));
    };
    connect(cbAlgorithmManual, &QCheckBox::toggled, this, algorithm);
    connect(edtAlgorithmThreshold, &QDoubleSpinBox::valueChanged, this, algorithm);
    connect(edtAlgorithmSkipTime, &QDoubleSpinBox::valueChanged, this, algorithm);
    connect(cbInvert, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_ctl->SetInvert(on);
    });
    connect(cbPlayBeep, &QCheckBox::toggled, this, [this](bool on) { m_ctl->SetPlayBeep(on); });
    connect(sSpeedButton1, &QPushButton::clicked, this, [this] { m_ctl->SaveSettings(); });
    return panel;
}

void TfmTraining::TranslateTexts()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    setWindowTitle(GetLangText("tf.caption", "Тренинг с биологической обратной связью"));
    pSetup->findChild<QLabel*>(QStringLiteral("setupHeading"))->setText(t.LblSetup);
    auto* scale = pSetup->findChild<QGroupBox*>(QStringLiteral("scaleGroup"));
    scale->setTitle(t.LblECGScale.trimmed());
    static_cast<QLabel*>(
        static_cast<QFormLayout*>(scale->layout())->itemAt(0, QFormLayout::LabelRole)->widget())
        ->setText(t.LblTimeScale);
    auto* rr = pSetup->findChild<QGroupBox*>(QStringLiteral("rrGroup"));
    rr->setTitle(t.LblRRScale.trimmed());
    auto* rf = static_cast<QFormLayout*>(rr->layout());
    static_cast<QLabel*>(rf->itemAt(0, QFormLayout::LabelRole)->widget())->setText(t.LblRRScaleMin);
    static_cast<QLabel*>(rf->itemAt(1, QFormLayout::LabelRole)->widget())->setText(t.LblRRScaleMax);
    static_cast<QLabel*>(rf->itemAt(2, QFormLayout::LabelRole)->widget())->setText(t.LblTimeScale);
    cbPlayBeep->setText(t.LblBeep);
    sGroupBox2->setTitle(t.LblAlg.trimmed());
    cbAlgorithmManual->setText(t.LblAlg2);
    cbInvert->setText(t.LblInv.trimmed());
    auto* af = static_cast<QFormLayout*>(sGroupBox2->layout());
    static_cast<QLabel*>(af->itemAt(2, QFormLayout::LabelRole)->widget())->setText(t.LblAlg3);
    static_cast<QLabel*>(af->itemAt(3, QFormLayout::LabelRole)->widget())->setText(t.LblAlg4);
    m_flowersHeading->setText(t.LblFlowers);
    sSpeedButton1->setText(t.BtnSave);
    bSetup->setText(t.BtnSetup);
    bSetup->setToolTip(t.BtnSetupHint);
    sPageControl1->setTabText(1, GetLangText("tf.tab2", "Медиа"));
    Chart1->setTitle(QStringLiteral("ЭКГ")); // the title a table without rows keeps
    Chart1->setLeftTitle(GetLangText("tf.chart_ecg.lt", "мкВ"));
    Chart1->setBottomTitle(GetLangText("tf.chart_ecg.bt", "Время"));
    Chart3->setTitle(GetLangText("tf.chart_rr.tt", "RR-интервал (сглаженный)"));
    Chart3->setLeftTitle(GetLangText("tf.chart_rr.lt", "RR, мс"));
    Chart3->setBottomTitle(GetLangText("tf.chart_rr.bt", "Время"));
    Chart4->setTitle(GetLangText("tf.chart_spec.tt", "Спектр"));
    Chart4->setLeftTitle(GetLangText("tf.chart_spec.lt", "Мощность"));
    Chart4->setBottomTitle(GetLangText("tf.chart_spec.bt", "Частота, Гц"));
}

// ---- seance ----

bool TfmTraining::Execute(const QString& ID, const QString& TimeLimit,
                          const QString& /*BaseTimelimit*/, float SesLevel)
{
    pSetup->hide();
    LFlowersCnt->setText(QStringLiteral("0"));
    sGroupBox2->setVisible(DeviceKind == dtECG);
    const TTrainingCommonTexts& t = TrainingTexts();
    auto* scale = pSetup->findChild<QGroupBox*>(QStringLiteral("scaleGroup"));
    QString chartTitle;
    if (DeviceKind == dtPPG) {
        setWindowTitle(GetLangText("tf.caption.ppg", windowTitle()));
        sPageControl1->setTabText(0, GetLangText("tf.tab1.ppg", "Настройки ФПГ"));
        scale->setTitle(t.LblPPGScale.trimmed());
        chartTitle = GetLangText("tf.chart_ecg.tt.ppg", Chart1->title().section(u'\n', 0, 0));
    } else {
        setWindowTitle(GetLangText("tf.caption", windowTitle()));
        sPageControl1->setTabText(0, GetLangText("tf.tab1", "Настройки ЭКГ"));
        scale->setTitle(t.LblECGScale.trimmed());
        chartTitle = GetLangText("tf.chart_ecg.tt", Chart1->title().section(u'\n', 0, 0));
    }
    m_ctl->SetChart1TitleText(chartTitle);
    m_closing = false;
    if (!m_ctl->Begin(ID, TimeLimit, SesLevel))
        return false;
    Refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
    Timer1.start();
    exec();
    return m_ctl->Finish();
}

void TfmTraining::FormClose()
{
    Timer1.stop();
    // The countdown stops with the window, so no later run starts recording unasked.
    Timer2.stop();
    m_ctl->Close();
    if (fmSesMessage && fmSesMessage->isVisible())
        fmSesMessage->hide();
}

void TfmTraining::done(int r)
{
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(r);
}

void TfmTraining::keyPressEvent(QKeyEvent* e)
{
    // Escape must not end a recording by accident.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

bool TfmTraining::eventFilter(QObject* o, QEvent* e)
{
    if (o == PaintBox1 && e->type() == QEvent::Paint) {
        QPainter p(PaintBox1);
        PaintRose(p, PaintBox1->rect(), m_pics, m_ctl->GameRoseIndex());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- what the controller tells ----

void TfmTraining::ChartsReset()
{
    for (SignalPlot* c : {Chart1, Chart5, Chart3}) {
        c->clearSeries();
        c->clearMarkers();
    }
    ChartBarRR->setBarValue(0, 0);
    ApplyWindows();
}

void TfmTraining::SignalPoint(float t, float value)
{
    Chart1->appendPoint(t, value);
    Chart5->appendPoint(t, value);
}

void TfmTraining::BeatPoint(float t, float value)
{
    PlotMarker m;
    m.time = t;
    m.value = value;
    m.shape = MarkerShape::Dot;
    m.color = kBeatColor;
    m.size = 7;
    Chart1->appendMarker(m);
    Chart5->appendMarker(m);
}

void TfmTraining::RRPoint(float t, float rrMs)
{
    Chart3->appendPoint(t, rrMs);
    m_lastRR = rrMs;
}

void TfmTraining::SignalSwept()
{
    for (SignalPlot* c : {Chart1, Chart5}) {
        c->clearSeries();
        c->clearMarkers();
    }
    ApplyWindows();
}

void TfmTraining::RRSwept()
{
    ApplyWindows();
}

void TfmTraining::MediaActivated()
{
    Refresh();
    sPageControl1->setCurrentWidget(tsMedia);
}

void TfmTraining::RoseChanged()
{
    LFlowersCnt->setText(QString::number(m_ctl->GameFlowers()));
    PaintBox1->update();
}

void TfmTraining::CloseRequested()
{
    // After the handler that asked has returned: nothing closes in the middle of a tick.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void TfmTraining::StateChanged()
{
    Refresh();
}

void TfmTraining::ApplyWindows()
{
    const TTrainingController& c = *m_ctl;
    Chart1->setVisibleWindow(c.SignalAxisMin(), c.SignalAxisMax() - c.SignalAxisMin());
    Chart5->setVisibleWindow(c.SignalAxisMin(), c.SignalAxisMax() - c.SignalAxisMin());
    Chart3->setVisibleWindow(c.RRAxisMin(), c.RRAxisMax() - c.RRAxisMin());
}

void TfmTraining::SyncTimers()
{
    if (m_ctl->IsCountingDown() && !Timer2.isActive())
        Timer2.start();
    else if (!m_ctl->IsCountingDown() && Timer2.isActive())
        Timer2.stop();
    if (!m_ctl->IsReading() && Timer1.isActive())
        Timer1.stop();
}

void TfmTraining::Refresh()
{
    const TTrainingController& c = *m_ctl;
    m_refreshing = true;
    sLabelFX11->setText(c.SessionCaption());
    lTime1->setText(c.ElapsedText());
    lTime2->setText(c.LengthText());
    gTime->setMaximum(std::max(c.MaxTime(), 1));
    gTime->setValue(std::min(c.Progress(), c.MaxTime()));
    if (sbStart->text() != c.StartButtonText())
        sbStart->setText(c.StartButtonText());
    const char* style =
        c.IsCountingDown()     ? "QPushButton { background: rgb(240, 173, 40); color: white; "
                                 "border-radius: 6px; }"
        : c.StartButtonStops() ? "QPushButton { background: rgb(200, 45, 45); color: white; "
                                 "border-radius: 6px; }"
                               : "QPushButton { background: rgb(40, 150, 70); color: white; "
                                 "border-radius: 6px; }";
    if (sbStart->styleSheet() != QLatin1String(style))
        sbStart->setStyleSheet(QLatin1String(style));
    Chart1->setTitle(c.Chart1Title());

    edtScaleMin->setValue(c.ScaleMin());
    edtScaleMax->setValue(c.ScaleMax());
    edtScaleInterval->setValue(c.ScaleInterval());
    edtRRMin->setValue(c.RRMin());
    edtRRMax->setValue(c.RRMax());
    edtRRTime->setValue(c.RRTime());
    cbAlgorithmManual->setChecked(c.AlgorithmManual());
    edtAlgorithmThreshold->setValue(c.AlgorithmThreshold());
    edtAlgorithmSkipTime->setValue(c.AlgorithmSkipTime());
    m_refreshing = false;

    const double sLo = std::min(c.ScaleMin(), c.ScaleMax());
    const double sHi = std::max(c.ScaleMin(), c.ScaleMax());
    Chart1->setValueRange(sLo, sHi);
    Chart5->setValueRange(sLo, sHi);
    const double rLo = std::min(c.RRMin(), c.RRMax());
    const double rHi = std::max(c.RRMin(), c.RRMax());
    Chart3->setValueRange(rLo, rHi);
    ChartBarRR->setValueRange(rLo, rHi);
    ApplyWindows();

    const bool active = c.ThresholdActive();
    for (auto [chart, id] : {std::pair<PlotCanvas*, int>{Chart3, m_threshLine1},
                             std::pair<PlotCanvas*, int>{ChartBarRR, m_threshLine2}}) {
        chart->setHorizontalLineValue(id, c.ThresholdRR());
        chart->setHorizontalLineVisible(id, active);
        chart->setHorizontalLineDraggable(id, active);
    }
    sPageControl1->setTabVisible(1, active);
    ChartBarRR->setBarValue(0, c.SmoothedRR());

    const bool green = c.RoseGreen();
    if (green != m_greenShown || ImgRose->pixmap().isNull()) {
        m_greenShown = green;
        ImgRose->setPixmap(green ? m_roseGreen : m_roseGray);
    }
    LFlowersCnt->setText(QString::number(c.GameFlowers()));
    SyncTimers();
}

} // namespace pulvex

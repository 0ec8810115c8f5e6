/*
 * Builds the dynamics report dialog. Four hidden charts, each pairing two index series against the
 * session number, are filled from CollectDynamicsPoints, rendered to pictures and put into the
 * placeholders of a rich-text template shown read-only. The constructor creates the widgets and
 * charts, then FormCreate applies the language texts. Execute loads the template, refits the axes
 * of charts 2 to 4 and runs the dialog through ExecDialog. The chart views have no parent, so
 * FormDestroy deletes them.
 */
#include "review/dynamics/Dynamics.h"

#include "platform/richedit/RichTextEdit.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfPlaceholders.h"
#include "review/analysis/ChartLook.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "review/conclusion/ConclusionTexts.h"
#include "shell/lang/LangTables.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

// The destructor resets this only when it points at the dialog being destroyed, so it does not
// keep pointing at a deleted object.
TfmDynamics* fmDynamics = nullptr;

namespace {

const QColor kMaroon(128, 0, 0);
const QColor kNavy(0, 0, 160);

// Looks up a language-table text by key and falls back to def, the built-in text.
QString Lang(const char* key, const QString& def)
{
    return GetLangText(QLatin1String(key), def);
}

// A square point marker in the series' colour.
QImage SquareMarker(const QColor& color)
{
    // The 8 by 8 pixels match the marker size StyleSeries sets.
    QImage m(8, 8, QImage::Format_ARGB32_Premultiplied);
    m.fill(color);
    return m;
}

void StyleSeries(QLineSeries* s, const QColor& color)
{
    QPen pen(color);
    pen.setWidth(2);
    s->setPen(pen);
    s->setColor(color);
    s->setLightMarker(SquareMarker(color));
    s->setMarkerSize(8);
}

// An automatic axis: the values with a tenth of their spread around, at round numbers.
void FitAxis(QValueAxis* axis, const QList<QPointF>& left, const QList<QPointF>& more = {})
{
    // lo and hi start from the first point of either list, so both lists are fitted as one range.
    double lo = 0, hi = 0;
    bool any = false;
    for (const QList<QPointF>* list : {&left, &more})
        for (const QPointF& p : *list) {
            lo = any ? std::min(lo, p.y()) : p.y();
            hi = any ? std::max(hi, p.y()) : p.y();
            any = true;
        }
    // With no points in either list, the axis falls back to 0 to 1.
    if (!any) {
        axis->setRange(0, 1);
        return;
    }
    // Values from 40 to 60 give a pad of 2 and a range of 38 to 62 before rounding. A single value
    // 5, or all values equal, has no spread and gets max(1, 0.5) = 1, so 4 to 6.
    const double pad = hi > lo ? (hi - lo) * 0.1 : std::max(1.0, std::abs(hi) * 0.1);
    // Powers and shares are never negative: their scale starts at 0 at the lowest.
    axis->setRange(lo >= 0 ? std::max(0.0, lo - pad) : lo - pad, hi + pad);
    // applyNiceNumbers widens the range to round ticks, so the label format follows the rounded
    // span: 20 or more gives whole numbers, 2 up to 20 gives one decimal, and below 2 gives two
    // decimals.
    axis->applyNiceNumbers();
    const double span = axis->max() - axis->min();
    axis->setLabelFormat(span >= 20 ? QStringLiteral("%.0f")
                                    : span >= 2 ? QStringLiteral("%.1f") : QStringLiteral("%.2f"));
}

} // namespace

// The widgets and charts are made before FormCreate, which translates their texts and titles and
// so needs them to exist.
TfmDynamics::TfmDynamics(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDynamics"));
    setWindowTitle(QStringLiteral("Динамика"));
    resize(760, 640);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    sSpeedButton1 = new QPushButton(QStringLiteral("Копировать"), this);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton2 = new QPushButton(QStringLiteral("Закрыть"), this);
    sSpeedButton2->setObjectName(QStringLiteral("sSpeedButton2"));
    bar->addWidget(sSpeedButton1);
    bar->addWidget(sSpeedButton2);
    bar->addStretch();
    layout->addLayout(bar);
    rvECGConclusion = new RichTextEdit(this);
    rvECGConclusion->setObjectName(QStringLiteral("rvECGConclusion"));
    rvECGConclusion->setReadOnly(true);
    layout->addWidget(rvECGConclusion, 1);
    connect(sSpeedButton1, &QPushButton::clicked, this, [this] { sSpeedButton1Click(); });
    connect(sSpeedButton2, &QPushButton::clicked, this, [this] { sSpeedButton2Click(); });

    // Pictures only: the charts have no parent and are never shown.
    Chart1 = MakeChart("df.chart1", Series1, QStringLiteral("RR"), Series2,
                       QStringLiteral("Pulse, bpm"));
    Chart2 = MakeChart("df.chart2", Series_TP, QStringLiteral("TP"), Series_IN,
                       QStringLiteral("IN"));
    Chart3 = MakeChart("df.chart3", Series_LF, QStringLiteral("LF"), Series_HF,
                       QStringLiteral("HF"));
    Chart4 = MakeChart("df.chart4", Series_AMo, QStringLiteral("AMo"), Series_BP,
                       QStringLiteral("BP"));
    // Chart 1 keeps these fixed ranges, RR in ms on the left and pulse on the right, because
    // ShowPoints refits only charts 2 to 4.
    FLeftAxis[0]->setRange(300, 1700);
    FRightAxis[0]->setRange(35, 200);

    // The default modal run. An empty ExecDialog makes Execute build the report without showing
    // it.
    ExecDialog = [](QDialog& d) { return d.exec(); };
    FormCreate();
}

// FormDestroy deletes the parentless chart views before the dialog goes.
TfmDynamics::~TfmDynamics()
{
    FormDestroy();
    if (fmDynamics == this)
        fmDynamics = nullptr;
}

// Makes one chart with a navy left series on its left axis and a maroon right series on its right
// axis, both sharing a bottom axis. The series are handed back through the references, so the
// caller's members are set.
QChartView* TfmDynamics::MakeChart(const char* key, QLineSeries*& left, const QString& leftName,
                                   QLineSeries*& right, const QString& rightName)
{
    auto* chart = new QChart;
    StyleAnalysisChart(chart, QString());
    chart->legend()->setAlignment(Qt::AlignBottom);
    left = new QLineSeries;
    left->setName(leftName);
    StyleSeries(left, kNavy);
    right = new QLineSeries;
    right->setName(rightName);
    StyleSeries(right, kMaroon);
    chart->addSeries(left);
    chart->addSeries(right);
    const QString fmt = QStringLiteral("%.0f");
    // The bottom axis spans 0.5 to 6.5, half a session beyond sessions 1 and 6.
    QValueAxis* bottom = AddValueAxis(chart, Qt::AlignBottom, QString(), 0.5, 6.5, 1, QStringLiteral("%.0f"));
    // key must be "df.chartN" with N from 1 to 4. Its ninth character picks the slot in FLeftAxis
    // and FRightAxis and the view's name, so "df.chart3" gives index 2 and "Chart3".
    const int i = key[8] - '1';
    FLeftAxis[i] = AddValueAxis(chart, Qt::AlignLeft, QString(), 0, 1, 0, fmt);
    FRightAxis[i] = AddValueAxis(chart, Qt::AlignRight, QString(), 0, 1, 0, fmt);
    // The maroon labels and title tie the right axis to the right series' colour.
    FRightAxis[i]->setLabelsColor(kMaroon);
    FRightAxis[i]->setTitleBrush(kMaroon);
    left->attachAxis(bottom);
    left->attachAxis(FLeftAxis[i]);
    right->attachAxis(bottom);
    right->attachAxis(FRightAxis[i]);
    // The view takes the chart, which holds the series and axes. The view itself has no parent and
    // is freed by FormDestroy.
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("Chart") + QChar(u'1' + i));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// Translates the window title, the buttons and each chart's title and axis titles, keeping the
// current or built-in Russian text when a key has no entry.
void TfmDynamics::FormCreate()
{
    RRList.clear();
    Lvkm.clear();
    setWindowTitle(Lang("df.caption", windowTitle()));
    sSpeedButton1->setText(Lang("df.btn1", sSpeedButton1->text()));
    sSpeedButton2->setText(Lang("df.btn2", sSpeedButton2->text()));
    struct Titles {
        QChartView* view;
        const char *top, *left, *right, *bottom;
        QString topText, leftText, rightText;
    };
    const QString session = QStringLiteral("Номер сессии");
    const Titles titles[] = {
        {Chart1, "df.chart1.top.title", "df.chart1.left.title", "df.chart1.right.title",
         "df.chart1.bottom.title", QStringLiteral("Средний RR-интервал и пульс"),
         QStringLiteral("RR, мс"), QStringLiteral("Пульс, уд/мин")},
        {Chart2, "df.chart2.top.title", "df.chart2.left.title", "df.chart2.right.title",
         "df.chart2.bottom.title", QStringLiteral("Общая мощность спектра и индекс напряжения"),
         QStringLiteral("TP, мс²"), QStringLiteral("ИН, усл. ед.")},
        {Chart3, "df.chart3.top.title", "df.chart3.left.title", "df.chart3.right.title",
         "df.chart3.bottom.title", QStringLiteral("LF и HF в нормализованных единицах"),
         QStringLiteral("LF, n.u."), QStringLiteral("HF, n.u.")},
        {Chart4, "df.chart4.top.title", "df.chart4.left.title", "df.chart4.right.title",
         "df.chart4.bottom.title", QStringLiteral("Амплитуда моды и вариационный размах"),
         QStringLiteral("AMo, %"), QStringLiteral("ВР, мс")},
    };
    for (int i = 0; i < 4; ++i) {
        const Titles& t = titles[i];
        QChart* chart = t.view->chart();
        chart->setTitle(Lang(t.top, t.topText));
        FLeftAxis[i]->setTitleText(Lang(t.left, t.leftText));
        FRightAxis[i]->setTitleText(Lang(t.right, t.rightText));
        // The bottom axis is found among the chart's horizontal axes, since only the side axes are
        // kept in the arrays.
        const auto bottom = chart->axes(Qt::Horizontal);
        if (!bottom.isEmpty())
            bottom.first()->setTitleText(Lang(t.bottom, session));
    }
}

// Also run by the destructor; the null pointers mark the charts as gone.
void TfmDynamics::FormDestroy()
{
    for (QChartView* c : {Chart1, Chart2, Chart3, Chart4})
        delete c;
    Chart1 = Chart2 = Chart3 = Chart4 = nullptr;
    RRList.clear();
    Lvkm.clear();
}

void TfmDynamics::sSpeedButton1Click()
{
    rvECGConclusion->copy();
}

void TfmDynamics::sSpeedButton2Click()
{
    close();
}

// Replaces every series with the new points. Chart 1 keeps its fixed ranges, while the other six
// axes are refitted to the data.
void TfmDynamics::ShowPoints(const TDynamicsPoints& p)
{
    Series1->replace(p.RR);
    Series2->replace(p.Pulse);
    Series_TP->replace(p.TP);
    Series_IN->replace(p.IN);
    Series_LF->replace(p.LF);
    Series_HF->replace(p.HF);
    Series_AMo->replace(p.AMo);
    Series_BP->replace(p.BP);
    FitAxis(FLeftAxis[1], p.TP);
    FitAxis(FRightAxis[1], p.IN);
    // LF and HF share a scale: both are shares of the same power.
    FitAxis(FLeftAxis[2], p.LF, p.HF);
    // Both sides of chart 3 get one range from both lists, so an LF point and an HF point of equal
    // value sit at the same height.
    FitAxis(FRightAxis[2], p.LF, p.HF);
    FitAxis(FLeftAxis[3], p.AMo);
    FitAxis(FRightAxis[3], p.BP);
}

// Without a template the report stays empty and no points are collected, but the dialog is still
// run.
void TfmDynamics::Execute(const QString& SessionID)
{
    rvECGConclusion->clear();
    const QString file = TemplateFile
                             ? TemplateFile()
                             : FindLanguageTemplate(QStringLiteral("ConclusionAll"), LangDir,
                                                    LanguageName);
    if (!file.isEmpty()) {
        QTextDocument* doc = rvECGConclusion->document();
        // A template that parsed only in part is still filled where it can be.
        LoadRtfFile(file, doc);
        // Collecting the points also refills RRList and Lvkm. The series must be set before the
        // charts are rendered below.
        ShowPoints(CollectDynamicsPoints(SessionID, RRList, Lvkm));
        QList<PlaceholderValue> pictures;
        const std::pair<const char*, QChartView*> charts[] = {{"$CHART_RR$", Chart1},
                                                              {"$CHART_TP_IN$", Chart2},
                                                              {"$CHART_LF_HF$", Chart3},
                                                              {"$CHART_AMo_BP$", Chart4}};
        // Each chart is rendered at kConclusionChartSize and goes into its placeholder as a
        // picture.
        for (const auto& [placeholder, chart] : charts)
            pictures.append(
                {QLatin1String(placeholder), {}, RenderChartPicture(chart, kConclusionChartSize)});
        FillPlaceholders(doc, pictures);
        // Marked unmodified, so the filling itself does not count as an edit.
        doc->setModified(false);
    }
    // The view opens at the top of the report.
    rvECGConclusion->moveCursor(QTextCursor::Start);
    if (ExecDialog)
        ExecDialog(*this);
}

} // namespace pulvex

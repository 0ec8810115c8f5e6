/*
 * Puts export and copy buttons in the corners of the results view's charts and statistics table,
 * and carries out what those buttons do. CornerButtons is an event filter owned by its host
 * widget; it places its buttons again on every resize or show of the host, and CornerOf reuses one
 * per host, so the signal chart and the intervalogram each get two buttons in one row.
 * HiddenCorner hides a host's buttons for one picture copy so they stay out of it. The text
 * exports ask for a file name built from the nickname and session date, write the RR list or the
 * signal, and show any error in a box.
 */
#include "review/SignalsViewExports.h"

#include "acquisition/analysis/RROptions.h"
#include "platform/core/BusyWait.h"
#include "platform/core/MessageBoxes.h"
#include "platform/gui/SaveFileDialog.h"
#include "platform/gui/WidgetPictures.h"
#include "platform/richtext/RichClipboard.h"
#include "plots/SignalPlot.h"
#include "review/ConclusionToolbar.h"
#include "review/SessionIDs.h"
#include "review/SessionRecords.h"
#include "review/SignalsView.h"
#include "review/TextExports.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/analysis/HistogramChart.h"
#include "review/analysis/ScattergramChart.h"
#include "review/analysis/FrequencyCharts.h"
#include "review/analysis/StatisticsTableView.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "shell/lang/LangTables.h"
#include "shell/options/Options.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace pulvex {

namespace {

// Side in pixels of an icon-only button; a button with text keeps the size adjustSize gives it in
// Place.
constexpr int kButtonSize = 24;
// Gap between the outermost button and the host's edge, and between a bottom row and the lower
// edge.
constexpr int kCornerMargin = 4;

QString Lang(const char* key, const QString& def)
{
    return GetLangText(QLatin1String(key), def);
}

// "Text files|*.txt|All files|*.*" as Qt writes it.
QString QtFilter(const QString& pairs)
{
    // For "Text files|*.txt|All files|*.*" the four parts give "Text files (*.txt);;All files
    // (*.*)". Semicolons inside a pattern become spaces, and a trailing unpaired part is dropped
    // by the i + 1 < size test.
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    return filters.join(QStringLiteral(";;"));
}

// Two overlapping sheets: copy. A sheet with an arrow into it: save as text.
QIcon DrawnIcon(bool copy)
{
    // Both icons are drawn at 32x32 on a transparent background; Add shows icon buttons at 18x18.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 90), 2));
    p.setBrush(Qt::white);
    if (copy) {
        p.drawRect(QRectF(4, 4, 16, 19));
        p.drawRect(QRectF(12, 10, 16, 19));
    } else {
        p.drawRect(QRectF(7, 5, 18, 24));
        for (int y : {13, 18, 23})
            p.drawLine(QPointF(11, y), QPointF(21, y));
        QPainterPath arrow;
        arrow.moveTo(16, 0);
        arrow.lineTo(16, 9);
        p.drawPath(arrow);
        p.drawLine(QPointF(12.5, 6), QPointF(16, 9.5));
        p.drawLine(QPointF(19.5, 6), QPointF(16, 9.5));
    }
    return QIcon(pixmap);
}

// Keeps a few buttons in the top-right (or bottom-right) corner of a widget they
// float over, and out of the widget's pictures.
class CornerButtons : public QObject {
public:
    // Parented to the host, so the filter and its buttons go away with the host.
    CornerButtons(QWidget* host, bool bottom) : QObject(host), m_host(host), m_bottom(bottom)
    {
        host->installEventFilter(this);
    }
    QToolButton* Add(const QIcon& icon, const QString& hint, const QString& text = QString())
    {
        // Each button is a plain child of the host, not in a layout, so it floats over the host's
        // content and Place must position it by hand.
        auto* b = new QToolButton(m_host);
        b->setAutoRaise(false);
        b->setToolTip(hint);
        if (text.isEmpty()) {
            b->setIcon(icon);
            b->setIconSize(QSize(18, 18));
            b->setFixedSize(kButtonSize, kButtonSize);
        } else {
            b->setText(text);
        }
        m_buttons.push_back(b);
        Place();
        return b;
    }
    void SetHidden(bool hidden)
    {
        for (QToolButton* b : m_buttons)
            b->setVisible(!hidden);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            Place();
        // Returning false lets the host still handle its own resize and show events.
        return false;
    }

private:
    void Place()
    {
        // Buttons are laid out right to left starting from the last one added, so the first added
        // ends leftmost. For a host 300 wide with two 24-pixel buttons, the last goes to x=272 and
        // the first to x=246.
        int x = m_host->width() - kCornerMargin;
        for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
            QToolButton* b = *it;
            b->adjustSize();
            x -= b->width();
            b->move(x, m_bottom ? m_host->height() - b->height() - kCornerMargin : kCornerMargin);
            // Raising keeps each button above any sibling created after it.
            b->raise();
            x -= 2;
        }
    }
    QWidget* m_host;
    bool m_bottom;
    std::vector<QToolButton*> m_buttons;
};

// The bottom argument only matters when no CornerButtons exists yet on this host; an existing one
// keeps its row.
CornerButtons* CornerOf(QWidget* host, bool bottom = false)
{
    for (QObject* child : host->children())
        if (auto* corner = dynamic_cast<CornerButtons*>(child))
            return corner;
    return new CornerButtons(host, bottom);
}

// The buttons over a chart stay out of its picture.
class HiddenCorner {
public:
    explicit HiddenCorner(QWidget* host)
    {
        if (!host)
            return;
        // When several CornerButtons were found, the last one is the one hidden; a host without
        // any is left alone.
        for (QObject* child : host->children())
            if (auto* corner = dynamic_cast<CornerButtons*>(child))
                m_corner = corner;
        if (m_corner)
            m_corner->SetHidden(true);
    }
    // Visibility is restored when the scope ends, on every return path.
    ~HiddenCorner()
    {
        if (m_corner)
            m_corner->SetHidden(false);
    }

private:
    CornerButtons* m_corner = nullptr;
};

} // namespace

TSignalsViewExports::TSignalsViewExports(TfmSignalsview* view) : QObject(view), m_view(view)
{
    // The default dialog is parented to the view; note that the library call takes the default
    // name before the filter.
    AskSaveFileName = [view](const QString& title, const QString& filter, const QString& name) {
        return pulvex::AskSaveFileName(view, title, name, filter);
    };

    const QString copyHint =
        Lang("svf.btn.copy_to_clipboard", QStringLiteral("Скопировать график в буфер обмена"));
    const QString exportHint =
        Lang("svf.export.title", QStringLiteral("Экспорт в текстовый файл"));
    const QIcon copy = DrawnIcon(true);
    const QIcon save = DrawnIcon(false);
    // The constructor dereferences AnalysisDisplays, Chart1 and Chart3, so the view must have
    // created them before building this object.
    TAnalysisResultsDisplay* a = view->AnalysisDisplays;

    CornerButtons* signal = CornerOf(view->Chart1);
    sSpeedButton2 = signal->Add(save, exportHint);
    sSpeedButton7 = signal->Add(copy, copyHint);
    CornerButtons* rr = CornerOf(view->Chart3);
    sSpeedButton12 = rr->Add(save, exportHint);
    sSpeedButton6 = rr->Add(copy, copyHint);
    sSpeedButton4 = CornerOf(a->Chart5())->Add(copy, copyHint);
    sSpeedButton5 = CornerOf(a->Chart4())->Add(copy, copyHint);
    sSpeedButton3 = CornerOf(a->Chart2())->Add(copy, copyHint);
    sSpeedButton8 = CornerOf(a->Chart6())->Add(copy, copyHint);
    sSpeedButton1 = CornerOf(a->Chart7())->Add(copy, copyHint);
    // The statistics table gets a text button in its bottom-right corner instead of an icon.
    sSpeedButton10 = CornerOf(a->rvStat2(), true)
                         ->Add(QIcon(), QString(),
                               Lang("svf.hist.btn1", QStringLiteral("Копировать таблицу")));

    connect(sSpeedButton2, &QToolButton::clicked, this, &TSignalsViewExports::sSpeedButton2Click);
    connect(sSpeedButton12, &QToolButton::clicked, this, &TSignalsViewExports::sSpeedButton12Click);
    // The signal chart is copied directly with no size given, unlike the copies through CopyChart.
    connect(sSpeedButton7, &QToolButton::clicked, this, [this] {
        HiddenCorner hide(m_view->Chart1);
        CopyWidgetPicture(m_view->Chart1, false);
    });
    // The copied widget is RRCopy, but the picture takes the size of Chart3 as it appears on
    // screen.
    connect(sSpeedButton6, &QToolButton::clicked, this,
            [this, a] { CopyChart(a->RRCopy(), true, m_view->Chart3); });
    connect(sSpeedButton4, &QToolButton::clicked, this, [this, a] { CopyChart(a->Chart5(), true); });
    connect(sSpeedButton5, &QToolButton::clicked, this,
            [this, a] { CopyChart(a->SpectrumCopy(), true, a->Chart4()); });
    connect(sSpeedButton3, &QToolButton::clicked, this, [this, a] { CopyChart(a->Chart2(), true); });
    connect(sSpeedButton8, &QToolButton::clicked, this, [this, a] { CopyChart(a->Chart6(), true); });
    connect(sSpeedButton1, &QToolButton::clicked, this, [this, a] { CopyChart(a->Chart7(), true); });
    // The table is copied as its rich-text document, not as a picture, so no buttons need hiding.
    connect(sSpeedButton10, &QToolButton::clicked, this,
            [a] { CopyRichTextToClipboard(*a->rvStat2()->document()); });

    // The toolbar exists only when the conclusion display does. It is inserted at the top of the
    // tab only when that tab's layout is a QVBoxLayout.
    if (TConclusionDisplay* c = view->rvECGConclusion) {
        StatToolbar = new TConclusionToolbar(c, [c] { return c->Conclusion(); });
        if (auto* tab = qobject_cast<QVBoxLayout*>(view->tsECGResults->layout()))
            tab->insertWidget(0, StatToolbar);
    }
}

void TSignalsViewExports::CopyChart(QWidget* chart, bool drawing, QWidget* sizeOf)
{
    HiddenCorner hide(chart);
    QSize size;
    // A hidden copy takes the size of the chart it stands for on screen.
    if (sizeOf)
        size = sizeOf->size().isEmpty() ? QSize(700, 300) : sizeOf->size();
    CopyWidgetPicture(chart, drawing, size);
}

QString TSignalsViewExports::DefaultFileName(const QString& prefix) const
{
    // The CardNickName hook takes precedence over the participant record; with neither, the
    // nickname stays empty.
    QString nick;
    if (CardNickName)
        nick = CardNickName();
    else if (Database && Database->Patient)
        nick = Database->Patient->VNickName();
    QString date;
    const QString& id = m_view->Model.PrevSessionID;
    // The date is read only when FindSeanceRecord succeeds for the folder of PrevSessionID;
    // otherwise it stays empty.
    if (Database && Database->Seance && FindSeanceRecord(Database, SessionFolderOf(id)))
        date = Database->Seance->GetValue(QStringLiteral("Date"));
    return ExportFileName(prefix, nick, date);
}

QString TSignalsViewExports::AskFileName(const QString& prefix)
{
    const QString title = Lang("svf.export.title", QStringLiteral("Экспорт в текстовый файл"));
    const QString filter = QtFilter(
        Lang("svf.export.filter", QStringLiteral("Text files|*.txt|All files|*.*")));
    // With no dialog hook the name is empty, which every caller treats as a cancel.
    return AskSaveFileName ? AskSaveFileName(title, filter, DefaultFileName(prefix)) : QString();
}

void TSignalsViewExports::ShowError(const QString& text)
{
    ShowMessage(MsgKind::Error, QString(), text, mbOK, m_view);
}

void TSignalsViewExports::sSpeedButton12Click()
{
    const QString name = AskFileName(QStringLiteral("RR_"));
    if (name.isEmpty())
        return;
    QString error;
    // RR_Bad_Min and RR_Bad_Max are multiplied by 1000 before being passed as bounds, along with
    // the ExportCheckRR flag.
    if (!ExportRRText(name, m_view->Model.RRList, ExportCheckRR, double(RR_Bad_Min) * 1000,
                      double(RR_Bad_Max) * 1000, &error))
        ShowError(error);
}

void TSignalsViewExports::sSpeedButton2Click()
{
    // Also for a pulse wave: the name says "ECG".
    const QString name = AskFileName(QStringLiteral("ECG_"));
    if (name.isEmpty())
        return;
    QString error;
    const TBFDMapping* signal = m_view->Model.SignalMapping();
    bool written = false;
    // A day's signal takes a while: the windows keep painting, input waits for nothing.
    RunWhileDroppingInput([&] { written = ExportSignalText(name, signal, &error); });
    if (!written)
        ShowError(error);
}

} // namespace pulvex

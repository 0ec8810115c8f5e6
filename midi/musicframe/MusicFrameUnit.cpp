/*
 * Builds the music frame and keeps its pictures in step with Song. It has a top panel with
 * instrument and save buttons beside a drawn volume slider, a transport panel with play, speed,
 * stop and a time ruler, the staff picture, and a pie chart and a bar chart. TMusicPicture widgets
 * paint a pixmap and pass mouse events to callbacks. MakeMouseArea lays one such widget over
 * another so that presses reach member handlers. The constructor builds panels and charts, then
 * runs LoadLang before the instrument menu and the charts read its texts, and it leaves opening
 * the MIDI port to the first show. Each resize redraws the staff and the ruler and refits both
 * chart legends.
 */
#include "midi/musicframe/MusicFrameUnit.h"

#include "midi/MSC_Out_Device.h"
#include "midi/MSC_Sequencer.h"
#include "midi/musicframe/MusicFrameArt.h"
#include "platform/core/Colors.h"
#include "platform/core/RtlText.h"
#include "platform/gui/AxisTicks.h"
#include "platform/gui/ChartLayout.h"
#include "platform/gui/SaveFileDialog.h"
#include "shell/lang/LangTables.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsItemGroup>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace pulvex {

// LoadClef appends the file name straight to this prefix, so a non-empty folder must end with a
// path separator.
QString MusicFolder;
// Colours are kept as BGR values and converted by ColorFromBGR each time FillCharts runs, so a
// change shows at the next fill.
TMusicColors MusicColors;

namespace {

int Round(double x) { return int(RoundHalfEven(x)); }

QString Lang(const char* key) { return GetLangText(QString::fromLatin1(key), QString()); }

// Numbered keys ("Music.Instrument1" .. "Music.Instrument128").
QString LangNumbered(const QString& prefix, int n)
{
    return GetLangText(prefix + QString::number(n), QString());
}

QString Percent(double v) { return FormatFixed(v, 0) + u'%'; }

// A legend label no wider than `width`: the name and its value on one line, or
// the name broken at a blank onto a second line that ends with the value; only
// what then still does not fit is cut short, so the value always shows.
QString LegendLabel(const QFontMetrics& fm, const QString& name, const QString& value, int width)
{
    const int valueWidth = fm.horizontalAdvance(value);
    if (fm.horizontalAdvance(name) + valueWidth <= width)
        return name + value;
    // Blanks are tried from the last one backwards, so the first line is the longest prefix that
    // fits. For "Major third interval", "Major third" is tried before "Major". A blank at index 0
    // is never used, since it would leave an empty first line.
    for (qsizetype at = name.lastIndexOf(u' '); at > 0; at = name.lastIndexOf(u' ', at - 1)) {
        const QString first = name.left(at);
        // A prefix still too wide sends the search on to the next blank to the left.
        if (fm.horizontalAdvance(first) > width)
            continue;
        const QString rest =
            fm.elidedText(name.mid(at + 1), Qt::ElideRight, std::max(0, width - valueWidth));
        // Only this two-line form is HTML, joined by <br>; each part is escaped so that a '<' or
        // '&' in a name shows as itself.
        return first.toHtmlEscaped() + QStringLiteral("<br>") + (rest + value).toHtmlEscaped();
    }
    // With no usable blank, the name alone is cut short, leaving exactly the value's width for the
    // value.
    return fm.elidedText(name, Qt::ElideRight, std::max(0, width - valueWidth)) + value;
}

QImage LoadClef(const QString& name)
{
    // A missing or unreadable picture only leaves the staff without its clef.
    QImageReader reader(MusicFolder + name);
    return reader.read();
}

// The view takes ownership of the chart. The legend sits to the right and shows tooltips, which
// help for labels that LegendLabel cut short.
QChartView* MakeChart(QWidget* parent)
{
    auto* chart = new QChart;
    auto* view = new QChartView(chart, parent);
    LayOutChartWhenShown(view);
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The item that holds a legend's markers (placed by the legend's layout), or the legend.
QGraphicsItem* LegendMarkerGroup(QLegend* legend)
{
    for (QGraphicsItem* item : legend->childItems())
        if (qgraphicsitem_cast<QGraphicsItemGroup*>(item))
            return item;
    return legend;
}

// A chart legend has no title of its own: this one rides just above the markers,
// centred on the legend. The legend's layout keeps a line free at its top for it,
// for when the markers fill the legend.
class TLegendTitle : public QGraphicsSimpleTextItem {
public:
    // The title is parented to the marker group so that it moves with the markers. The layout's
    // original margins are recorded so that SetTitle always adds to them rather than to its own
    // earlier result.
    explicit TLegendTitle(QLegend* legend)
        : QGraphicsSimpleTextItem(LegendMarkerGroup(legend)), FLegend(legend)
    {
        QFont font = legend->font();
        font.setBold(true);
        setFont(font);
        legend->layout()->getContentsMargins(&FLeft, &FTop, &FRight, &FBottom);
        QObject::connect(legend, &QGraphicsWidget::geometryChanged, legend, [this] { Place(); });
    }
    void SetTitle(const QString& text)
    {
        setText(text);
        // With an original top margin of 5 and a title 14 high, the top margin becomes 5 + 14 + 5
        // = 24. An empty title restores the original 5, and repeated calls do not accumulate.
        const qreal line = text.isEmpty() ? 0 : boundingRect().height() + FTop;
        FLegend->layout()->setContentsMargins(FLeft, FTop + line, FRight, FBottom);
        Place();
    }

private:
    void Place()
    {
        // The centring is computed in legend coordinates and mapped into the parent's. It is
        // clamped at 0, so a title wider than the legend starts at its left edge.
        const qreal left = (FLegend->geometry().width() - boundingRect().width()) / 2;
        const bool onMarkers = parentItem() != FLegend;
        // Over the marker group, the title sits its own height plus the top margin above the
        // group's origin. On the legend itself, it sits at the top margin.
        setPos(parentItem()->mapFromItem(FLegend, QPointF(std::max<qreal>(0, left), 0)).x(),
               onMarkers ? -FTop - boundingRect().height() : FTop);
    }
    QLegend* FLegend;
    qreal FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

QWidget* MakePanel(QWidget* parent, int height, uint32_t bgr)
{
    auto* panel = new QWidget(parent);
    panel->setFixedHeight(height);
    // Without auto-fill the palette's window colour would not be painted behind the panel's
    // children.
    panel->setAutoFillBackground(true);
    panel->setPalette(QPalette(ColorFromBGR(bgr)));
    return panel;
}

QToolButton* MakeButton(QWidget* parent, int w, int h)
{
    auto* b = new QToolButton(parent);
    b->setFixedSize(w, h);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// Keeps a copy button in the top-right corner of its chart.
class CornerButton : public QObject {
public:
    // Parented to the chart, the filter is deleted along with it.
    CornerButton(QWidget* chart, QWidget* button) : QObject(chart), m_button(button)
    {
        chart->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) {
            const int w = static_cast<QWidget*>(watched)->width();
            // The button is kept 4 px in from the top and right edges, clamped at x = 0 for a
            // chart narrower than the button.
            m_button->move(std::max(0, w - m_button->width() - 4), 4);
        }
        // Returning false lets the chart handle its own resize as usual.
        return false;
    }

private:
    QWidget* m_button;
};

// A caption too long for its button goes on two lines, split at the space
// nearest its middle, rather than lose its middle letters.
void FitCaption(QToolButton* b)
{
    // simplified() also turns an earlier inserted line break back into a blank, so calling
    // LoadLang again rewraps from scratch.
    QString text = b->text().simplified();
    // Text room is the width left after the icon and 16 px. A 161 px button with a 36 px icon
    // leaves 109 px.
    const int room = b->width() - b->iconSize().width() - 16;
    if (QFontMetrics(b->font()).horizontalAdvance(text) > room) {
        qsizetype best = -1;
        // The blank nearest the middle wins, and on a tie the earlier one is kept because the
        // comparison is strict. For "Save as MIDI file" (17 chars, middle 8), the blanks at 4, 7
        // and 12 give 7.
        for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1))
            if (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2))
                best = i;
        if (best >= 0)
            text[best] = u'\n';
    }
    b->setText(text);
}

// "Description|*.ext" as the file dialog writes it.
QString QtFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    // "Midi file|*.midi" becomes "Midi file (*.midi)". Text without a bar is passed through, and
    // only the first bar is converted.
    return bar < 0 ? filter : filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + u')';
}

} // namespace

void TMusicPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A null bitmap paints nothing, so the overlay areas from MakeMouseArea leave the picture
    // beneath visible.
    if (!Bitmap.isNull())
        p.drawPixmap(0, 0, Bitmap);
}

void TMusicPicture::mousePressEvent(QMouseEvent* e)
{
    // Presses and releases are passed on only for the left button. Moves are passed on whatever is
    // held, and the handlers' dragging flags decide whether a move counts.
    if (OnMouseDown && e->button() == Qt::LeftButton)
        OnMouseDown(e->position().toPoint());
}

void TMusicPicture::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e->position().toPoint());
}

void TMusicPicture::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp && e->button() == Qt::LeftButton)
        OnMouseUp(e->position().toPoint());
}

void TfrMusic::BuildTopPanel()
{
    sPanel1 = MakePanel(this, 73, 0xCCCCCC);
    btnChooseInstrument = MakeButton(sPanel1, 161, 58);
    btnSave2Midi = MakeButton(sPanel1, 149, 58);
    btnSaveNotes = MakeButton(sPanel1, 146, 58);
    btnChooseInstrument->setIcon(MusicIcon(TMusicIcon::Instrument));
    btnSave2Midi->setIcon(MusicIcon(TMusicIcon::SaveMidi));
    btnSaveNotes->setIcon(MusicIcon(TMusicIcon::SaveNotes));
    for (QToolButton* b : {btnChooseInstrument, btnSave2Midi, btnSaveNotes}) {
        b->setIconSize(QSize(36, 36));
        // Long captions (Russian ones) wrap instead of running under the next button.
        b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; }"));
    }
    Label2 = new QLabel(sPanel1);
    Label4 = new QLabel(sPanel1);
    // The hidden labels only hold texts: ShowVolumeText copies Label4's text into the slider
    // tooltips, and SetInstrument writes Label2.
    Label2->hide();
    Label4->hide();
    reg_vol = new TMusicPicture(sPanel1);
    // The slider spans x 12..334, and the layout's 346 px left margin below keeps the buttons
    // clear of it.
    reg_vol->setGeometry(12, 19, 322, 37);
    reg_vol->Bitmap = VolumeSliderPicture(reg_vol->size());
    vol_pos = new TMusicPicture(sPanel1);
    vol_pos->setGeometry(0, 26, 23, 23);
    vol_pos->Bitmap = KnobPicture(vol_pos->size());
    // The knob lets clicks through so that a press on it still reaches reg_vol2 and starts a drag.
    vol_pos->setAttribute(Qt::WA_TransparentForMouseEvents);
    reg_vol2 = MakeMouseArea(reg_vol, &TfrMusic::reg_vol2MouseDown, &TfrMusic::reg_vol2MouseMove,
                             &TfrMusic::reg_vol2MouseUp);
    auto* top = new QHBoxLayout(sPanel1);
    top->setContentsMargins(346, 7, 8, 8);
    top->addWidget(btnChooseInstrument);
    top->addWidget(btnSave2Midi);
    top->addWidget(btnSaveNotes);
    top->addStretch();
    connect(btnChooseInstrument, &QToolButton::clicked, this, &TfrMusic::btnChooseInstrumentClick);
    connect(btnSave2Midi, &QToolButton::clicked, this, &TfrMusic::btnSave2MidiClick);
    connect(btnSaveNotes, &QToolButton::clicked, this, &TfrMusic::btnSaveNotesClick);
}

TMusicPicture* TfrMusic::MakeMouseArea(QWidget* over, TMouseHandler down, TMouseHandler move,
                                       TMouseHandler up)
{
    // The area is a sibling that copies `over`'s geometry at this moment only, so any later move
    // or resize of `over` must be repeated on it, as FrameResize does for the ruler.
    auto* area = new TMusicPicture(over->parentWidget());
    area->setGeometry(over->geometry());
    area->setCursor(Qt::PointingHandCursor);
    area->raise();
    // The member pointers are bound to this frame, so each callback calls the handler on this
    // instance.
    area->OnMouseDown = [this, down](QPoint p) { (this->*down)(p); };
    area->OnMouseMove = [this, move](QPoint p) { (this->*move)(p); };
    area->OnMouseUp = [this, up](QPoint p) { (this->*up)(p); };
    return area;
}

void TfrMusic::BuildTransportPanel()
{
    sPanel2 = MakePanel(this, 80, 0xEEEEEE);
    btnPlayPause = MakeButton(sPanel2, 64, 64);
    btnPlaySpeed = MakeButton(sPanel2, 64, 64);
    btnStop = MakeButton(sPanel2, 64, 64);
    btnPlayPause->move(8, 8);
    btnPlaySpeed->move(72, 8);
    btnStop->move(136, 8);
    for (QToolButton* b : {btnPlayPause, btnPlaySpeed, btnStop}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(51, 51));
    }
    btnPlayPause->setIcon(MusicIcon(TMusicIcon::Play));
    btnStop->setIcon(MusicIcon(TMusicIcon::Stop));
    iSong_scroll = new TMusicPicture(sPanel2);
    // The ruler starts 0 px wide, and FrameResize stretches it to the frame width less 4 px and
    // its x of 206.
    iSong_scroll->setGeometry(206, 8, 0, 64);
    iScroll_reg = new TMusicPicture(sPanel2);
    iScroll_reg->resize(29, 29);
    iScroll_reg->Bitmap = KnobPicture(iScroll_reg->size());
    iScroll_reg->setAttribute(Qt::WA_TransparentForMouseEvents);
    imSong_scroll = MakeMouseArea(iSong_scroll, &TfrMusic::imSong_scrollMouseDown,
                                  &TfrMusic::imSong_scrollMouseMove, &TfrMusic::imSong_scrollMouseUp);
    connect(btnPlayPause, &QToolButton::clicked, this, &TfrMusic::btnPlayPauseClick);
    connect(btnPlaySpeed, &QToolButton::clicked, this, &TfrMusic::btnPlaySpeedClick);
    connect(btnStop, &QToolButton::clicked, this, &TfrMusic::btnStopClick);
}

namespace {

// A single body serves the on-screen QPixmap and the QImage pages that DrawNotesPage paints on
// worker threads. Items are drawn in a fixed order, texts, clefs, lines, note heads and then the
// cursor, so each covers the ones before it.
template <class Picture>
void PaintStaffOn(Picture& picture, const TStaffDrawing& d, const QImage& treble,
                  const QImage& bass, int cursorX)
{
    // An empty drawing turns the picture null, which TMusicPicture then does not paint.
    if (d.W <= 0 || d.H <= 0) {
        picture = Picture();
        return;
    }
    // The picture is reallocated only when its size changes. Otherwise it is painted over, and
    // with `filled` unset the earlier content stays underneath.
    if (picture.size() != QSize(d.W, d.H)) {
        if constexpr (std::is_same_v<Picture, QImage>)
            picture = QImage(d.W, d.H, QImage::Format_RGB32);
        else
            picture = QPixmap(d.W, d.H);
    }
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (d.filled)
        p.fillRect(0, 0, d.W, d.H, Qt::white);
    QFont font = p.font();
    for (const TStaffText& t : d.texts) {
        QFont f = font;
        // A smaller text is one point smaller, but only if the font is above one point.
        if (t.smaller && f.pointSizeF() > 1)
            f.setPointSizeF(f.pointSizeF() - 1);
        p.setFont(f);
        const QFontMetrics fm(f);
        const int w = fm.horizontalAdvance(t.text);
        const int x = t.rightAligned ? t.pos.x() - w : t.pos.x();
        p.setPen(Qt::black);
        // The text position is its top-left corner, so the baseline is moved down by the ascent.
        p.drawText(QPoint(x, t.pos.y() + fm.ascent()), t.text);
    }
    p.setFont(font);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!bass.isNull() && d.bassClef.isValid())
        p.drawImage(d.bassClef, bass);
    if (!treble.isNull() && d.trebleClef.isValid())
        p.drawImage(d.trebleClef, treble);
    for (const TStaffLine& l : d.lines) {
        QPen pen(Qt::black, l.width);
        if (l.dashed)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawLine(l.line);
    }
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Heads are drawn as antialiased polygon outlines with a 2 px pen and no brush, so they appear
    // hollow.
    for (const QList<QPoint>& head : d.heads)
        p.drawPolygon(head.constData(), int(head.size()));
    p.setRenderHint(QPainter::Antialiasing, false);
    // A negative cursorX draws no cursor, which FrameResize uses until playback has first started.
    if (cursorX >= 0) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(cursorX, 0, cursorX, d.H);
    }
}

} // namespace

// QPixmap painting belongs to the GUI thread, so this overload is used for the on-screen staff.
void PaintStaff(QPixmap& picture, const TStaffDrawing& d, const QImage& treble,
                const QImage& bass, int cursorX)
{
    PaintStaffOn(picture, d, treble, bass, cursorX);
}

void PaintStaff(QImage& picture, const TStaffDrawing& d, const QImage& treble, const QImage& bass,
                int cursorX)
{
    PaintStaffOn(picture, d, treble, bass, cursorX);
}

// Order matters here. Buttons and legend titles must exist before LoadLang sets their texts, and
// LoadLang must run before BuildInstrumentMenu and FillCharts read the names.
TfrMusic::TfrMusic(QWidget* AOwner) : QFrame(AOwner)
{
    setObjectName(QStringLiteral("frMusic"));
    BuildTopPanel();
    BuildTransportPanel();

    iNoteStan_KIG = new TMusicPicture(this);
    iNoteStan_KIG->setFixedHeight(145);

    sPanel3 = new QWidget(this);
    Chart1 = MakeChart(sPanel3);
    Chart2 = MakeChart(sPanel3);
    Series1 = new QPieSeries;
    Chart1->chart()->addSeries(Series1);
    QRadialGradient circle(0.5, 0.5, 0.5);
    // In bounding-box mode the centre (0.5, 0.5) is the middle of the plot area, shading from
    // white at the middle to grey at the rim.
    circle.setCoordinateMode(QGradient::ObjectBoundingMode);
    circle.setColorAt(0, Qt::white);
    circle.setColorAt(1, QColor(0xD8, 0xD8, 0xD8));
    Chart1->chart()->setPlotAreaBackgroundBrush(circle);
    Chart1->chart()->setPlotAreaBackgroundVisible(true);
    Series2 = new QBarSeries;
    Chart2->chart()->addSeries(Series2);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, 102);
    // Dynamic ticks anchored at 0 with an interval of 10 give labels at 0, 10, 20 and so on,
    // whatever height the axis has.
    axisY->setTickType(QValueAxis::TicksDynamic);
    axisY->setTickAnchor(0);
    axisY->setTickInterval(10);
    axisY->setLabelFormat(QStringLiteral("%d"));
    Chart2->chart()->addAxis(axisY, Qt::AlignLeft);
    Series2->attachAxis(axisY);
    KeepAxisLabelsReadable(Chart2->chart(), axisY, 10);
    auto* axisX = new QBarCategoryAxis;
    // A single blank category puts the one value of each bar set into one unlabelled group.
    axisX->append(QStringLiteral(" "));
    Chart2->chart()->addAxis(axisX, Qt::AlignBottom);
    Series2->attachAxis(axisX);
    LegendTitle1 = new TLegendTitle(Chart1->chart()->legend());
    LegendTitle2 = new TLegendTitle(Chart2->chart()->legend());
    btnCopy1 = MakeButton(Chart1, 36, 36);
    btnCopy2 = MakeButton(Chart2, 36, 36);
    auto* charts = new QHBoxLayout(sPanel3);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    charts->addWidget(Chart1);
    // Chart2 takes the remaining width, because FrameResize fixes Chart1 at two thirds of the
    // frame.
    charts->addWidget(Chart2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sPanel1);
    layout->addWidget(sPanel2);
    layout->addWidget(iNoteStan_KIG);
    layout->addWidget(sPanel3, 1);

    btnCopy1->setIcon(MusicIcon(TMusicIcon::Copy));
    btnCopy2->setIcon(MusicIcon(TMusicIcon::Copy));
    btnCopy1->setIconSize(QSize(24, 24));
    btnCopy2->setIconSize(QSize(24, 24));
    btnCopy1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnCopy2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    new CornerButton(Chart1, btnCopy1);
    new CornerButton(Chart2, btnCopy2);
    connect(btnCopy1, &QToolButton::clicked, this, &TfrMusic::btnCopy1Click);
    connect(btnCopy2, &QToolButton::clicked, this, &TfrMusic::btnCopy2Click);

    AskSaveFileName = [this](const QString& filter, const QString& name) {
        return pulvex::AskSaveFileName(this, QString(), name, QtFilter(filter));
    };

    LoadLang();
    TimerMidi = new QTimer(this);
    TimerMidi->setInterval(30);
    connect(TimerMidi, &QTimer::timeout, this, &TfrMusic::TimerMidiTimer);
    btnPlaySpeed->setIcon(MusicIcon(TMusicIcon::NormalSpeed));
    CurBeat = 0;
    CurrentNote = 0;
    SongTime = 0;
    // A velocity of 102 out of the maximum 127 is about 80 %, which matches the text shown just
    // below.
    NoteVelocity = 102;
    vol_pos->move(reg_vol->x() + VolumeKnobLeft(NoteVelocity, reg_vol->width(), vol_pos->width()),
                  vol_pos->y());
    ShowVolumeText(80);
    // Program 48 is in section 6 of the menu, since 48 / 8 = 6. Until the port opens nothing is
    // heard, and OpenMidiOutput sends the program again.
    SetInstrument(48);
    BuildInstrumentMenu();
    TrebleClef = LoadClef(QStringLiteral("key.bmp"));
    BassClef = LoadClef(QStringLiteral("keyb.bmp"));
    ShowStaff(PageView(Song, StaffGeometry(), 0));
    PlaceRulerKnob();
    DrawTimeRuler();
    FillCharts();
}

TfrMusic::~TfrMusic()
{
    // The timer is stopped before the note-off so that no later tick can start another note.
    TimerMidi->stop();
    send_note_off();
    if (MIDI_Sequencer)
        MIDI_Sequencer->SetStatus(seq_Stop);
}

void TfrMusic::OpenMidiOutput()
{
    if (MIDI_Sequencer)
        return;
    // Opening the ports starts the synthesizer and its threads: a cost only the
    // Music tab needs, so it is paid when the tab is first shown. Until then there is
    // nothing to hear; the instrument chosen so far is sent once the port is open.
    MIDI_Sequencer = std::make_unique<TMIDI_Sequencer>();
    MIDI_Sequencer->connect_MIDI_thru(0, 0, true);
    OutHandle = Last_MIDI_Out_Handle;
    SendShort(0xC0, CurrentProgram, 0);
}

void TfrMusic::showEvent(QShowEvent* e)
{
    OpenMidiOutput();
    QFrame::showEvent(e);
}

// The short message is packed with the status in the low byte, then data1, then data2. A note-on
// of key 60 at velocity 102 gives 0x90 | 0x3C << 8 | 0x66 << 16 = 0x663C90.
void TfrMusic::SendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    // Without a port the frame stays silent; the result is not worth a message.
    (void)MidiOutShort(OutHandle, uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16);
}

void TfrMusic::LoadLang()
{
    strMinutes = Lang("Music.minutes");
    btnChooseInstrument->setText(Lang("Music.btn1"));
    btnSave2Midi->setText(Lang("Music.btn2"));
    btnSaveNotes->setText(Lang("Music.btn3"));
    for (QToolButton* b : {btnChooseInstrument, btnSave2Midi, btnSaveNotes})
        FitCaption(b);
    btnCopy1->setToolTip(Lang("sbCopyPic.Hint"));
    btnCopy2->setToolTip(Lang("sbCopyPic.Hint"));
    Chart1->chart()->setTitle(Lang("Music.Chart1.Title"));
    Chart2->chart()->setTitle(Lang("Music.Chart2.Title"));
    static_cast<TLegendTitle*>(LegendTitle1)->SetTitle(Lang("Music.Chart1.Legend.Title"));
    static_cast<TLegendTitle*>(LegendTitle2)->SetTitle(Lang("Music.Chart2.Legend.Title"));
    sSoundLevel = Lang("Music.SoundLevel");
    sInstruments = Lang("Music.Instruments");
    sHeartSong = Lang("Music.HeartSong");
    // Keys are numbered from 1, so for example Music.Chart1.S1 fills sChart1S[0]. There are five
    // interval slices, two tonality bars, 128 instruments and 16 menu sections.
    for (int i = 0; i < 5; ++i)
        sChart1S[i] = LangNumbered(QStringLiteral("Music.Chart1.S"), i + 1);
    for (int i = 0; i < 2; ++i)
        sChart2S[i] = LangNumbered(QStringLiteral("Music.Chart2.S"), i + 1);
    for (int n = 1; n <= 128; ++n)
        Instrument_Names[n - 1] = LangNumbered(QStringLiteral("Music.Instrument"), n);
    for (int n = 1; n <= 16; ++n)
        Section_Names[n - 1] = LangNumbered(QStringLiteral("Music.Section"), n);
}

TStaffGeometry TfrMusic::StaffGeometry() const
{
    return TStaffGeometry::For(iNoteStan_KIG->width(), iNoteStan_KIG->height(),
                               TrebleWidth());
}

void TfrMusic::ShowStaff(const TStaffDrawing& d, int cursorX)
{
    // The drawing and cursor are kept, and the staff's existing bitmap is painted over in place.
    LastStaff = d;
    LastCursorX = cursorX;
    PaintStaff(iNoteStan_KIG->Bitmap, d, TrebleClef, BassClef, cursorX);
    iNoteStan_KIG->update();
}

void TfrMusic::LoadIVG(std::span<const int> rr)
{
    // Stopping first releases any sounding note, rewinds and moves the ruler knob before the old
    // song is replaced.
    btnStopClick();
    Song.Load(rr);
    CurBeat = 0;
    FillCharts();
    ShowStaff(PageView(Song, StaffGeometry(), 0));
}

void TfrMusic::FillCharts()
{
    // Both series are emptied first, so an empty song leaves both charts blank.
    Series1->clear();
    for (QBarSet* set : Series2->barSets())
        Series2->remove(set);
    if (Song.empty())
        return;
    // Slice i takes colour slot slotColour[i]: slices 0..3 use slots 1..4 and slice 4 uses slot 0.
    static const int slotColour[5] = {1, 2, 3, 4, 0};
    for (int i = 0; i < 5; ++i) {
        auto* slice = Series1->append(sChart1S[i], Song.Intervals[size_t(i)]);
        slice->setColor(ColorFromBGR(MusicColors.MusicIntervalColors[slotColour[i]]));
        slice->setBorderColor(Qt::white);
    }
    const uint32_t barColour[2] = {MusicColors.MusicMajorColor, MusicColors.MusicMinorColor};
    for (int i = 0; i < 2; ++i) {
        auto* set = new QBarSet(sChart2S[i]);
        set->append(Song.Tonality[size_t(i)]);
        set->setColor(ColorFromBGR(barColour[i]));
        set->setBorderColor(ColorFromBGR(barColour[i]));
        Series2->append(set);
    }
    // The bar labels get their percentages after the sets are appended, since a series has its
    // legend markers only from then on.
    const auto barMarkers = Chart2->chart()->legend()->markers(Series2);
    for (int i = 0; i < barMarkers.size() && i < 2; ++i)
        barMarkers[i]->setLabel(sChart2S[i] + QStringLiteral("  ") + Percent(Song.Tonality[size_t(i)]));
    FitPieLegend();
}

void TfrMusic::FitPieLegend()
{
    // A chart sizes its legend from the labels it had when last laid out, so a
    // legend first laid out while the tab was hidden stays a sliver. The legends
    // get their width here instead: the pie's what its labels and title need, at
    // least 30 % of its chart, at most what leaves the pie a square of the chart's
    // height and what the chart allows; a longer name takes a second line. The
    // tonality's takes its longest label or title.
    const auto fitLegend = [](QChartView* view, int width) {
        QLegend* legend = view->chart()->legend();
        // Nothing is done when the width is already set, so a resize that changes no width does
        // not invalidate the chart layout.
        if (legend->minimumWidth() == width && legend->maximumWidth() == width)
            return;
        legend->setMinimumWidth(width);
        legend->setMaximumWidth(width);
        // The chart does not hear of its legend's new size by itself.
        view->chart()->layout()->invalidate();
    };
    const auto titleWidth = [](const QGraphicsSimpleTextItem* title) {
        return int(std::ceil(title->boundingRect().width()));
    };
    QLegend* legend = Chart1->chart()->legend();
    const QFontMetrics fm(legend->font());
    // markerRoom is the width of the marker and its gaps beside the label. A font 16 px high gives
    // 48.
    const int markerRoom = 2 * fm.height() + 16;
    QString value[5];
    int needed = titleWidth(LegendTitle1) + 16;
    for (int i = 0; i < 5; ++i) {
        value[i] = QStringLiteral("  ") + Percent(Song.Intervals[size_t(i)]);
        needed = std::max(needed, markerRoom + fm.horizontalAdvance(sChart1S[i] + value[i]));
    }
    // The chart gives a legend at its side at most 40 % of its width within its margins.
    const QMargins margins = Chart1->chart()->margins();
    const int most = int((Chart1->width() - margins.left() - margins.right()) * 0.4);
    // For a 900 × 300 chart with zero margins: most = 360, 30 % = 270 and needed, say, 250, capped
    // by 900 − 300 = 600. The larger of 48, 270 and 250 is 270, which is within 360. The labels
    // then get 270 − 48 = 222 px.
    const int room =
        std::min(most, std::max({markerRoom, int(Chart1->width() * 0.3),
                                 std::min(needed, Chart1->width() - Chart1->height())}));
    fitLegend(Chart1, room);
    const auto markers = legend->markers(Series1);
    for (int i = 0; i < markers.size() && i < 5; ++i)
        markers[i]->setLabel(LegendLabel(fm, sChart1S[i], value[i], room - markerRoom));
    QLegend* legend2 = Chart2->chart()->legend();
    const QFontMetrics fm2(legend2->font());
    int needed2 = titleWidth(LegendTitle2) + 16;
    for (QLegendMarker* marker : legend2->markers(Series2))
        needed2 = std::max(needed2, fm2.horizontalAdvance(marker->label()) + 2 * fm2.height() + 16);
    fitLegend(Chart2, needed2);
}

void TfrMusic::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    FrameResize();
}

void TfrMusic::FrameResize()
{
    // The staff geometry uses the frame's width because the staff widget only takes that width on
    // the next line.
    const TStaffGeometry g = TStaffGeometry::For(width(), iNoteStan_KIG->height(),
                                                 TrebleWidth());
    iNoteStan_KIG->resize(width(), iNoteStan_KIG->height());
    // Until playback has first started the staff shows the song's start without a cursor. After
    // that it follows the current beat and shows the cursor.
    ShowStaff(FollowView(Song, g, CurBeat, SongTime, PlayStarted ? 5000 : 0),
              PlayStarted ? CursorX(g, 350) : -1);
    // Chart1 is held at two thirds of the frame, e.g. 600 of 900 px, with Chart2 taking the rest.
    Chart1->setFixedWidth(std::max(0, Round(width() * 2 / 3.0)));
    FitPieLegend();
    // The panel is laid out with the frame's width before its own resize arrives.
    iSong_scroll->resize(width() - 4 - iSong_scroll->x(), iSong_scroll->height());
    // The overlay copies the ruler's new geometry so that the drag area still covers it.
    imSong_scroll->setGeometry(iSong_scroll->geometry());
    PlaceRulerKnob();
    DrawTimeRuler();
}

void TfrMusic::PlaceRulerKnob()
{
    // The centre comes from SongTime on a ruler of the current width, and half the knob's width is
    // subtracted to get its left edge.
    MoveRulerKnobLeft(RulerKnobCentre(iSong_scroll->width(), SongTime) - iScroll_reg->width() / 2);
}

void TfrMusic::MoveRulerKnobLeft(int left)
{
    // The knob is centred on the line at one third of the ruler's height. On a 64 px ruler with a
    // 29 px knob its top is 8 + 21 − 14 = 15 in panel coordinates.
    iScroll_reg->move(iSong_scroll->x() + left,
                      iSong_scroll->y() + iSong_scroll->height() / 3 - iScroll_reg->height() / 2);
}

void TfrMusic::DrawTimeRuler()
{
    LastRuler = pulvex::DrawTimeRuler(iSong_scroll->width(), iSong_scroll->height(), strMinutes);
    QPixmap& bmp = iSong_scroll->Bitmap;
    if (iSong_scroll->width() <= 0 || iSong_scroll->height() <= 0) {
        bmp = QPixmap();
        return;
    }
    bmp = QPixmap(iSong_scroll->size());
    // The ruler is transparent, so the panel's background shows between its ticks.
    bmp.fill(Qt::transparent);
    QPainter p(&bmp);
    p.setPen(Qt::black);
    for (const QLine& l : LastRuler.lines)
        p.drawLine(l);
    const QFontMetrics fm(p.font());
    for (const TStaffText& t : LastRuler.texts)
        p.drawText(QPoint(t.pos.x() - fm.horizontalAdvance(t.text), t.pos.y() + fm.ascent()), t.text);
    iSong_scroll->update();
}

} // namespace pulvex

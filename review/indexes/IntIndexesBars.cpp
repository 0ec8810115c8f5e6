/*
 * Draws the four indicator bars of the Indexes tab and supplies the drawing helpers they share.
 * TIndBar keeps the scale and marker pictures, their rectangles, the labels, the coloured regions
 * and the position; TsHBar and TsVBar turn position and size into rectangles and map pixels back
 * to values through the pure functions of IntIndexes.h. A new position runs FSetPosition, then
 * CalcRects and update, and the repaint runs Draw: DrawCommon first, then the bar's PaintValue.
 * Mouse moves are mapped to a region index, and OnShowHint fires only when that index changes. The
 * stress bar also swaps its picture, maximum and labels as its value moves.
 */
#include "review/indexes/IntIndexesBars.h"

#include "platform/core/Colors.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/RtlText.h"
#include "review/analysis/DisplayNumbers.h"
#include "shell/Paths.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace pulvex {

// The path starts at the left end of the top-left corner arc, (x, y + d/2). Each negative sweep
// turns clockwise on screen, and the final lineTo closes the left side back to that start.
void AddRoundRectPath(QPainterPath& path, const QRectF& r, double d)
{
    // Clockwise from the top left, as the corners are walked on screen.
    path.arcMoveTo(QRectF(r.x(), r.y(), d, d), 180);
    path.arcTo(QRectF(r.x(), r.y(), d, d), 180, -90);
    path.arcTo(QRectF(r.right() - d, r.y(), d, d), 90, -90);
    path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    path.arcTo(QRectF(r.x(), r.bottom() - d, d, d), 270, -90);
    path.lineTo(r.x(), r.y() + d / 2);
    path.closeSubpath();
}

void DrawRoundRect(QPainter& g, const QRectF& r, double d, const QBrush* brush, const QPen* pen)
{
    QPainterPath path;
    AddRoundRectPath(path, r, d);
    if (brush)
        g.fillPath(path, *brush);
    if (pen)
        g.strokePath(path, *pen);
}

// The first layer is r grown by n to the right and bottom, and each later layer shrinks by 1 on
// every side. The innermost layer therefore runs from (x+n, y+n) to r's own right and bottom
// edges. With the scale picture drawn over r, only the rim to the lower right stays visible. Alpha
// grows by k+1 per layer: for n = 10 it goes 5, 6, 8, 11 … 60, so the overlapping layers darken
// towards the bar.
void DrawShadow(QPainter& g, const QRectF& r, int n)
{
    QRectF layer(r.x(), r.y(), r.width() + n, r.height() + n);
    int alpha = 5;
    for (int k = 0; k <= n; ++k) {
        const QBrush brush(QColor(96, 96, 96, std::min(alpha, 255)));
        DrawRoundRect(g, layer, 20 - k, &brush, nullptr);
        alpha += k + 1;
        layer.adjust(1, 1, -1, -1);
    }
}

// A picture that cannot be found gives a null image, which makes HasPictures false, so the bar
// neither lays out, draws nor hit-tests.
QImage LoadIndexPicture(const QString& name)
{
    const QString path = FindPathNoCase(AppDir, QStringLiteral("res/") + name);
    return path.isEmpty() ? QImage() : QImage(path);
}

QFont IndexFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

namespace {

// x of the text's left edge for a label standing at x.
double AlignedStart(double at, double extent, TLabelAlignment a)
{
    // Horizontal labels pass a text width and vertical ones a text height. For example, Center at
    // 100 with extent 30 starts at 85, and Far starts at 70.
    switch (a) {
    case TLabelAlignment::Near:
        return at;
    case TLabelAlignment::Center:
        return at - extent / 2;
    case TLabelAlignment::Far:
        return at - extent;
    }
    return at;
}

} // namespace

// ---- TIndBar ----

TIndBar::TIndBar(QWidget* parent) : QWidget(parent)
{
    // Without tracking, mouseMoveEvent would arrive only while a button is held, and hover hints
    // would never show.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

const TRegionInfo* TIndBar::CurrRegion() const
{
    // The pointer points into Regions, so any AddRegion or ClearRegions call can invalidate a
    // pointer taken earlier.
    return FCurrRegion >= 0 && FCurrRegion < int(Regions.size()) ? &Regions[FCurrRegion] : nullptr;
}

void TIndBar::AddLabel(const QString& AL, float AV, TLabelAlignment AA)
{
    Labels.push_back({AL, AV, AA});
}

void TIndBar::AddRegion(float V1, float V2, uint32_t Color, const QString& Text)
{
    Regions.push_back({V1, V2, Color, Text});
}

void TIndBar::ClearRegions()
{
    // The index is reset so that regions added later are not framed by a stale hover.
    FCurrRegion = -1;
    Regions.clear();
}

void TIndBar::SetBounds(int left, int top, int width, int height)
{
    // CalcRects runs here as well as in resizeEvent, so that BarRect is current as soon as the
    // bounds are set, before any resize event is delivered.
    setGeometry(left, top, width, height);
    CalcRects();
}

void TIndBar::FSetPosition(float v)
{
    // This is an exact float comparison, and an unchanged value skips the relayout and repaint.
    // CalcRects is needed because the marker rectangle depends on the position.
    if (v == FPosition)
        return;
    FPosition = v;
    CalcRects();
    update();
}

bool TIndBar::HasPictures() const
{
    // Both pictures must be loaded and non-empty, because their sizes drive the rectangle
    // calculation.
    return !img.isNull() && !imgThumb.isNull() && !img.size().isEmpty() &&
           !imgThumb.size().isEmpty();
}

void TIndBar::MouseMove(int X, int Y)
{
    // Outside the bar, or without pictures, the result is -1, which clears the frame and hides the
    // hint.
    int found = -1;
    if (HasPictures() && InsideBar(BarRect, X, Y))
        found = RegionIndexOf(Regions, ValueAtPos(X, Y));
    // Moving within one region changes nothing, so the balloon keeps the place it was given on
    // entering.
    if (found == FCurrRegion)
        return;
    FCurrRegion = found;
    update();
    if (OnShowHint)
        OnShowHint(this, X, Y, CurrRegion());
}

void TIndBar::MouseLeave()
{
    // A hover counts as shown only when FCurrRegion is set, so leaving an empty part of the bar
    // sends no hint.
    if (FCurrRegion < 0)
        return;
    FCurrRegion = -1;
    update();
    if (OnShowHint)
        OnShowHint(this, 0, 0, nullptr);
}

void TIndBar::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    Draw(g, width(), height());
}

void TIndBar::resizeEvent(QResizeEvent*)
{
    CalcRects();
}

void TIndBar::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseMove(p.x(), p.y());
}

void TIndBar::leaveEvent(QEvent*)
{
    MouseLeave();
}

void TIndBar::DrawCommon(QPainter& g,
                         const std::function<void(QPainter&, const TLabelInfo&)>& label,
                         const std::function<QRectF(const TRegionInfo&)>& regionRect)
{
    // The shadow goes first so the scale picture covers all of it except its rim. The pictures are
    // then stretched to their rectangles.
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    DrawShadow(g, BarRect, 10);
    g.drawImage(BarRect, img);
    g.drawImage(ThumbRect, imgThumb);
    g.setFont(IndexFont(14, false));
    g.setPen(Qt::black);
    for (const TLabelInfo& l : Labels)
        label(g, l);
    // The frame is drawn after the labels, with no brush, so only a 3-pixel outline in the
    // region's $AARRGGBB colour is added on top.
    if (const TRegionInfo* r = CurrRegion()) {
        QPen pen(ColorFromARGB(r->Color), 3);
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
        g.drawRect(regionRect(*r));
    }
}

// ---- horizontal ----

void TsHBar::CalcRects()
{
    TBarRects r;
    // When HBarRects fails, the previous rectangles are kept.
    if (HasPictures() && HBarRects(size(), imgThumb.size(), img.size(), FPosition, Fmin, Fmax, r)) {
        BarRect = r.Bar;
        ThumbRect = r.Thumb;
    }
}

float TsHBar::ValueAtPos(int X, int) const
{
    return float(HValueAtPos(BarRect, X, Fmin, Fmax));
}

void TsHBar::Draw(QPainter& g, int, int)
{
    if (!HasPictures())
        return;
    DrawCommon(
        g,
        [this](QPainter& p, const TLabelInfo& l) {
            const QFontMetricsF fm(p.font());
            // The label's text top lies 10 pixels below the bar, because the baseline adds the
            // ascent.
            const double x = HPosOfValue(BarRect, l.V, Fmin, Fmax);
            p.drawText(QPointF(AlignedStart(x, fm.horizontalAdvance(l.L), l.Alignment),
                               BarRect.bottom() + 10 + fm.ascent()),
                       l.L);
        },
        [this](const TRegionInfo& r) {
            // The frame spans from V1's x to V2's x over the full bar height.
            const double x1 = HPosOfValue(BarRect, r.V1, Fmin, Fmax);
            const double x2 = HPosOfValue(BarRect, r.V2, Fmin, Fmax);
            return QRectF(x1, BarRect.y(), x2 - x1, BarRect.height());
        });
    PaintValue(g, IndexFont(18, true));
}

void TsHBar::PaintValueText(QPainter& g, const QFont& f, const QString& text)
{
    g.setFont(f);
    g.setPen(Qt::black);
    const QFontMetricsF fm(f);
    const double centre = ThumbRect.center().x();
    const double w = fm.horizontalAdvance(text);
    // The text starts 5 pixels right of the marker's centre. If it would cross the widget's right
    // edge, it ends 2 pixels left of the centre instead. For example, with width 420, centre 400
    // and text 40, x = 405 overflows, so x = 358.
    double x = centre + 5;
    if (x + w > width())
        x = centre - 2 - w;
    // The text top sits at a third of the control's height.
    g.drawText(QPointF(x, height() * 0.33 + fm.ascent()), text);
}

// ---- vertical ----

void TsVBar::CalcRects()
{
    TBarRects r;
    if (HasPictures() &&
        VBarRects(Scale(), size(), imgThumb.size(), img.size(), FPosition, Fmin, Fmax, r)) {
        BarRect = r.Bar;
        ThumbRect = r.Thumb;
    }
}

float TsVBar::ValueAtPos(int, int Y) const
{
    return float(VValueAtPos(Scale(), BarRect, Y, Fmin, Fmax));
}

int TsVBar::ValueToPos(float V) const
{
    return VValueToPos(Scale(), BarRect, V, Fmin, Fmax);
}

void TsVBar::Draw(QPainter& g, int, int)
{
    if (!HasPictures())
        return;
    DrawCommon(
        g,
        [this](QPainter& p, const TLabelInfo& l) {
            const QFontMetricsF fm(p.font());
            const double y = VPosOfValue(Scale(), BarRect, l.V, Fmin, Fmax);
            // Labels are right-aligned so they end 4 pixels left of the bar. Near puts the text
            // top at the value's y, and Far puts its bottom there.
            const double top = AlignedStart(y, fm.height(), l.Alignment);
            const double x = BarRect.x() - 4 - fm.horizontalAdvance(l.L);
            p.drawText(QPointF(x, top + fm.ascent()), l.L);
        },
        [this](const TRegionInfo& r) {
            // V2 gives the rectangle's top and V1 its bottom, so the height is positive where
            // larger values lie higher.
            const double y1 = VPosOfValue(Scale(), BarRect, r.V2, Fmin, Fmax);
            const double y2 = VPosOfValue(Scale(), BarRect, r.V1, Fmin, Fmax);
            return QRectF(BarRect.x(), y1, BarRect.width(), y2 - y1);
        });
    PaintValue(g, IndexFont(18, true));
}

void TsVBar::PaintValueText(QPainter& g, const QFont& f, const QString& text, const QColor& color)
{
    g.setFont(f);
    g.setPen(color);
    const QFontMetricsF fm(f);
    // Near the top of the scale the text would leave the control: keep it whole.
    const double baseline = std::max(ThumbRect.center().y() - fm.descent(), fm.ascent());
    g.drawText(QPointF(width() * 0.67, baseline), text);
}

// ---- the four bars ----

TsAdaptBar::TsAdaptBar(QWidget* parent) : TsHBar(parent)
{
    img = LoadIndexPicture(QStringLiteral("adaptacia.png"));
    imgThumb = LoadIndexPicture(QStringLiteral("zvezda-dlia-gorizont.png"));
    // The end labels use Near and Far so their text stays within the scale's ends.
    AddLabel(QStringLiteral("0"), 0, TLabelAlignment::Near);
    for (int v : {15, 30, 50, 80})
        AddLabel(QString::number(v) + u'%', float(v), TLabelAlignment::Center);
    AddLabel(QStringLiteral("100%"), 100, TLabelAlignment::Far);
}

void TsAdaptBar::PaintValue(QPainter& g, const QFont& f)
{
    // Values are rounded half to even, so 42.5 shows as 42.
    PaintValueText(g, f, QString::number(RoundHalfEven(FPosition)) + u'%');
}

TsBiolStarBar::TsBiolStarBar(QWidget* parent) : TsHBar(parent)
{
    img = LoadIndexPicture(QStringLiteral("starenie.png"));
    imgThumb = LoadIndexPicture(QStringLiteral("zvezda-dlia-gorizont.png"));
    // The scale here runs 0..7.
    Fmax = 7;
    FPosition = 3.5f;
    AddLabel(DisplayDecimal(QStringLiteral("0.7")), 0.7f, TLabelAlignment::Center);
    AddLabel(QStringLiteral("2"), 2, TLabelAlignment::Center);
    AddLabel(QStringLiteral("5"), 5, TLabelAlignment::Center);
}

void TsBiolStarBar::PaintValue(QPainter& g, const QFont& f)
{
    PaintValueText(g, f, AgingText(FPosition));
}

TsIndZdorovBar::TsIndZdorovBar(QWidget* parent) : TsVBar(parent)
{
    img = LoadIndexPicture(QStringLiteral("zdorovie.png"));
    imgThumb = LoadIndexPicture(QStringLiteral("zvezda-dlia-vertikaln.png"));
    // On the vertical scale, Far keeps "0" above its tick and Near keeps "100%" below its tick,
    // inside the scale's extent.
    AddLabel(QStringLiteral("0"), 0, TLabelAlignment::Far);
    for (int v : {25, 50, 75})
        AddLabel(QString::number(v) + u'%', float(v), TLabelAlignment::Center);
    AddLabel(QStringLiteral("100%"), 100, TLabelAlignment::Near);
}

void TsIndZdorovBar::PaintValue(QPainter& g, const QFont& f)
{
    // CalcHealthIndex gives 20..100 or a negative code, so a value of 0 or less means there is no
    // score.
    if (FPosition > 0)
        PaintValueText(g, f, QString::number(RoundHalfEven(FPosition)) + u'%', Qt::black);
    else
        PaintValueText(g, f, QStringLiteral("!!!"), Qt::red);
}

TsIndStressBar::TsIndStressBar(QWidget* parent) : TsVBar(parent)
{
    img1 = LoadIndexPicture(QStringLiteral("stress-1000.png"));
    img2 = LoadIndexPicture(QStringLiteral("stress-3000.png"));
    // The 1000 scale is shown first, matching the initial Fmax.
    img = img1;
    imgThumb = LoadIndexPicture(QStringLiteral("zvezda-dlia-vertikaln.png"));
    Fmax = 1000;
    FPosition = 3.5f;
}

// The base version is not called, because the maximum, picture and labels must change before
// CalcRects. The maximum comes from the value, a maximum above 1000 selects the 3000 picture, and
// the labels are replaced wholesale. Regions are left as they were added.
void TsIndStressBar::FSetPosition(float v)
{
    if (v == FPosition)
        return;
    FPosition = v;
    Fmax = float(StressMaximum(v));
    img = Fmax > 1000 ? img2 : img1;
    Labels = StressLabels(Fmax);
    CalcRects();
    update();
}

void TsIndStressBar::PaintValue(QPainter& g, const QFont& f)
{
    // The stress index is shown as a plain rounded number without a percent sign.
    PaintValueText(g, f, QString::number(RoundHalfEven(FPosition)), Qt::black);
}

} // namespace pulvex

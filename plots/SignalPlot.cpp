#include "plots/SignalPlot.h"

#include "plots/AreaFill.h"
#include "plots/WideLines.h"
#include "plots/WidePolyline.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pulvex {

SignalPlot::SignalPlot(QWidget* parent) : PlotCanvas(parent)
{
    m_markerFont = labelFont();
    m_markerFont.setPointSizeF(7);
}

// ---- data ----

SeriesView SignalPlot::view() const
{
    switch (m_source) {
    case Source::Borrowed:
        return {m_borrowed, m_borrowedCount};
    case Source::Owned:
        return {m_owned.data(), m_owned.size() / 2};
    case Source::Live:
        return m_live.view();
    case Source::None:
        break;
    }
    return {};
}

void SignalPlot::seriesChanged()
{
    m_prepared.clear();
    const SeriesView v = view();
    // A summary handed over with borrowed records stands; otherwise the plot makes its own.
    const bool handed = m_source == Source::Borrowed && m_pyramid != &m_ownPyramid &&
                        m_pyramid->count() == v.count;
    m_ownPyramid.clear();
    if (!handed) {
        m_pyramid = &m_ownPyramid;
        if (m_source != Source::Live && !v.empty())
            m_ownPyramid.build(v.pairs, v.count);
    }
    invalidateLayout();
    update();
    emit dataChanged();
}

void SignalPlot::setSeries(const void* pairs, size_t count, const MinMaxPyramid* summary)
{
    m_owned.clear();
    m_owned.shrink_to_fit();
    m_live.clear();
    m_borrowed = pairs;
    m_borrowedCount = pairs ? count : 0;
    m_pyramid = summary ? summary : &m_ownPyramid;
    m_source = m_borrowedCount ? Source::Borrowed : Source::None;
    seriesChanged();
}

void SignalPlot::setSeries(std::vector<float> pairs)
{
    m_pyramid = &m_ownPyramid;
    m_borrowed = nullptr;
    m_borrowedCount = 0;
    m_live.clear();
    m_owned = std::move(pairs);
    m_owned.resize(m_owned.size() / 2 * 2); // a dangling half record is not a point
    m_source = m_owned.empty() ? Source::None : Source::Owned;
    seriesChanged();
}

void SignalPlot::clearSeries()
{
    setSeries(nullptr, 0);
}

void SignalPlot::scheduleRepaint()
{
    // One update per pass of the event loop: a tick of 100 samples paints once.
    if (!m_repaintPending) {
        m_repaintPending = true;
        update();
    }
}

void SignalPlot::appendPoint(double time, float value)
{
    if (m_source != Source::Live) {
        m_borrowed = nullptr;
        m_borrowedCount = 0;
        m_owned.clear();
        m_ownPyramid.clear();
        m_pyramid = &m_ownPyramid;
        m_source = Source::Live;
    }
    m_live.append(time, value);
    const double keepFrom = time - 2 * visibleWidth();
    const SeriesView v = m_live.view();
    if (v.count > 1 && v.time(1) < keepFrom)
        m_live.dropBefore(keepFrom);
    scheduleRepaint();
}

void SignalPlot::appendPoints(const float* pairs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        appendPoint(pairs[2 * i], pairs[2 * i + 1]);
}

double SignalPlot::dataStartTime() const
{
    const SeriesView v = view();
    return v.empty() ? 0.0 : v.time(0);
}

double SignalPlot::dataEndTime() const
{
    const SeriesView v = view();
    return v.empty() ? 0.0 : v.time(v.count - 1);
}

double SignalPlot::clampTime(double t) const
{
    if (!hasData())
        return t;
    return std::clamp(t, dataStartTime(), std::max(dataStartTime(), dataEndTime()));
}

void SignalPlot::setVisibleWindow(double start, double width)
{
    PlotCanvas::setVisibleWindow(start, width);
    if (m_source == Source::Live) {
        m_live.dropBefore(visibleStart());
        // Beat marks of a live chart go with the points they belong to.
        auto keep = std::find_if(m_markers.begin(), m_markers.end(),
                                 [&](const PlotMarker& m) { return m.time >= visibleStart(); });
        if (keep != m_markers.begin() && m_dragMarker < 0)
            m_markers.erase(m_markers.begin(), keep);
    }
}

// ---- look ----

void SignalPlot::setSeriesStyle(SeriesStyle s)
{
    m_style = s;
    update();
}

void SignalPlot::setSeriesColor(const QColor& c)
{
    m_color = c;
    update();
}

void SignalPlot::setSeriesWidth(qreal w)
{
    m_width = w > 0 ? w : 1;
    update();
}

void SignalPlot::setPointSize(int px)
{
    m_pointSize = std::max(1, px);
    update();
}

void SignalPlot::setPointColors(std::vector<QColor> colors)
{
    m_pointColors = std::move(colors);
    update();
}

void SignalPlot::setValuesNegated(bool on)
{
    m_negated = on;
    invalidateLayout();
    update();
}

void SignalPlot::setAutoValueRange(bool on)
{
    m_autoRange = on;
    invalidateLayout();
    update();
}

bool SignalPlot::automaticValueRange(double& bottom, double& top) const
{
    if (!m_autoRange)
        return false;
    const SeriesView s = view();
    if (s.empty())
        return false;
    const size_t a = LowerBoundTime(s, visibleStart());
    const size_t b = LowerBoundTime(s, visibleEnd());
    MinMax mm;
    if (m_source != Source::Live && m_pyramid->count() == s.count) {
        mm = m_pyramid->query(a, b);
    } else {
        for (size_t i = a; i < b; ++i)
            mm.add(s.value(i));
    }
    if (mm.empty())
        return false;
    double lo = shown(m_negated ? mm.max : mm.min), hi = shown(m_negated ? mm.min : mm.max);
    const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(lo) * 0.05);
    bottom = lo - pad;
    top = hi + pad;
    return true;
}

// ---- markers ----

void SignalPlot::setMarkers(std::vector<PlotMarker> markers)
{
    m_markers = std::move(markers);
    m_markersSorted = MarkersSorted(m_markers);
    m_dragMarker = -1;
    update();
}

void SignalPlot::appendMarker(const PlotMarker& m)
{
    if (!m_markers.empty() && m.time < m_markers.back().time)
        m_markersSorted = false;
    m_markers.push_back(m);
    scheduleRepaint();
}

void SignalPlot::insertMarker(int index, const PlotMarker& m)
{
    index = std::clamp(index, 0, int(m_markers.size()));
    m_markers.insert(m_markers.begin() + index, m);
    m_markersSorted = MarkersSorted(m_markers);
    m_dragMarker = -1;
    update();
}

void SignalPlot::removeMarker(int index)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    m_markers.erase(m_markers.begin() + index);
    m_markersSorted = MarkersSorted(m_markers);
    m_dragMarker = -1;
    update();
}

void SignalPlot::setMarker(int index, const PlotMarker& m)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    m_markers[size_t(index)] = m;
    m_markersSorted = MarkersSorted(m_markers);
    update();
}

void SignalPlot::setMarkerTime(int index, double time)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    m_markers[size_t(index)].time = time;
    const size_t i = size_t(index);
    // Only the neighbours can break the order.
    if (m_markersSorted && ((i > 0 && m_markers[i - 1].time > time) ||
                            (i + 1 < m_markers.size() && m_markers[i + 1].time < time)))
        m_markersSorted = false;
    else if (!m_markersSorted)
        m_markersSorted = MarkersSorted(m_markers);
    update();
}

void SignalPlot::setMarkerLabel(int index, const QString& label, const QColor& background)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    m_markers[size_t(index)].label = label;
    m_markers[size_t(index)].labelBackground = background;
    update();
}

void SignalPlot::setMarkerLabeler(MarkerLabeler labeler)
{
    m_labeler = std::move(labeler);
    update();
}

QString SignalPlot::markerLabel(int index, QColor* background) const
{
    QString label;
    QColor color;
    if (index >= 0 && index < int(m_markers.size())) {
        const PlotMarker& m = m_markers[size_t(index)];
        label = m.label;
        color = m.labelBackground;
        if (label.isEmpty() && m_labeler)
            m_labeler(size_t(index), label, color);
    }
    if (background)
        *background = color;
    return label;
}

void SignalPlot::clearMarkers()
{
    m_markers.clear();
    m_markersSorted = true;
    m_dragMarker = -1;
    update();
}

int SignalPlot::markerNear(double xPx, double tolerancePx) const
{
    return NearestMarker(m_markers, m_markersSorted, xMap(), xPx, tolerancePx);
}

int SignalPlot::markerIntervalAt(double xPx) const
{
    return MarkerIntervalAt(m_markers, m_markersSorted, xMap(), xPx);
}

void SignalPlot::setMarkerIntervalArrows(bool on)
{
    m_intervalArrows = on;
    update();
}

void SignalPlot::setMarkersDraggable(bool on)
{
    m_markersDraggable = on;
    if (!on)
        m_dragMarker = -1;
}

bool SignalPlot::contentPress(QMouseEvent* e)
{
    if (!m_markersDraggable || !plotRect().contains(e->position()))
        return false;
    m_dragMarker = markerNear(e->position().x(), m_markerTolerance);
    m_dragMoved = false;
    return m_dragMarker >= 0;
}

void SignalPlot::contentMove(QMouseEvent* e)
{
    if (m_dragMarker < 0 || m_dragMarker >= int(m_markers.size()))
        return;
    const size_t i = size_t(m_dragMarker);
    const AxisMap xm = xMap();
    // A marker never passes its neighbours: it stops one pixel short of each.
    const double left = i > 0 ? xm.toPixel(m_markers[i - 1].time) : plotRect().left() - 1;
    const double right = i + 1 < m_markers.size() ? xm.toPixel(m_markers[i + 1].time)
                         : hasData()              ? xm.toPixel(dataEndTime()) + 1
                                                  : plotRect().right() + 1;
    if (right - left < 2)
        return;
    const double x = std::clamp(e->position().x(), left + 1, right - 1);
    const double t = clampTime(xm.fromPixel(x));
    if (t == m_markers[i].time)
        return;
    m_markers[i].time = t;
    m_dragMoved = true;
    update();
    emit markerDragged(m_dragMarker, t);
}

void SignalPlot::contentRelease(QMouseEvent*)
{
    const int index = m_dragMarker;
    m_dragMarker = -1;
    if (index >= 0 && index < int(m_markers.size()) && m_dragMoved)
        emit markerDragFinished(index, m_markers[size_t(index)].time);
}

Qt::CursorShape SignalPlot::hoverCursor(const QPointF& pos) const
{
    if (m_markersDraggable && plotRect().contains(pos) && markerNear(pos.x(), m_markerTolerance) >= 0)
        return Qt::SplitHCursor;
    return Qt::ArrowCursor;
}

// ---- painting ----

void SignalPlot::paintContent(QPainter& p, const QRectF& plot)
{
    m_repaintPending = false;
    const SeriesView s = view();
    if (!s.empty()) {
        size_t first, last;
        if (sparseRange(plot, s, first, last))
            paintSparse(p, plot, s, first, last);
        else if (last > first)
            paintDense(p, plot, s);
    }
    m_prepared.clear(); // laid over, or made for another paint
    paintMarkers(p, plot);
}

void SignalPlot::paintDense(QPainter& p, const QRectF& plot, const SeriesView& s)
{
    const int columns = std::max(1, int(plot.width()));
    const MinMaxPyramid* pyr = m_source == Source::Live ? nullptr : m_pyramid;
    ReduceToColumns(s, pyr, visibleStart(), visibleWidth(), columns, m_columns);
    const AxisMap xm = xMap(), ym = valueMap();
    m_lines.clear();
    auto yOf = [&](float v) { return ym.toPixel(shown(v)); };

    double prevX = 0, prevY = NAN;
    int prevCol = -2;
    if (!m_columns.empty() && m_columns[0].first > 0) {
        const size_t k = m_columns[0].first - 1;
        prevX = xm.toPixel(s.time(k));
        prevY = yOf(s.value(k));
    }
    for (int c = 0; c < columns; ++c) {
        const ColumnSpan& col = m_columns[size_t(c)];
        if (col.range.empty())
            continue;
        const double x = plot.left() + c + 0.5;
        double y1 = ym.toPixel(shown(col.range.min)), y2 = ym.toPixel(shown(col.range.max));
        if (y1 > y2)
            std::swap(y1, y2);
        const double firstY = yOf(s.value(col.first));
        if (std::isfinite(prevY)) {
            if (prevCol == c - 1) {
                y1 = std::min(y1, prevY);
                y2 = std::max(y2, prevY);
            } else if (std::isfinite(firstY)) {
                m_lines.emplace_back(prevX, prevY, x, firstY);
            }
        }
        m_lines.emplace_back(x, y1, x, std::max(y2, y1 + 1));
        prevX = x;
        prevY = yOf(s.value(col.last - 1));
        prevCol = c;
    }
    // On to the first record past the right edge.
    const size_t after = m_columns.empty() ? 0 : m_columns.back().last;
    if (prevCol >= 0 && after < s.count && std::isfinite(prevY)) {
        const double y = yOf(s.value(after));
        if (std::isfinite(y))
            m_lines.emplace_back(prevX, prevY, xm.toPixel(s.time(after)), y);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    if (m_style == SeriesStyle::Area) {
        // The area under each column, as the sparse drawing fills it: in the colour of
        // its points, and where they differ in the one that stands out (a suspicious or
        // excluded interval stays visible at any zoom).
        auto colorOf = [&](size_t i) {
            return i < m_pointColors.size() && m_pointColors[i].isValid() ? m_pointColors[i]
                                                                          : m_color;
        };
        for (int c = 0; c < columns; ++c) {
            const ColumnSpan& col = m_columns[size_t(c)];
            if (col.range.empty())
                continue;
            const double x = plot.left() + c + 0.5;
            const double top = std::min(ym.toPixel(shown(col.range.min)),
                                        ym.toPixel(shown(col.range.max)));
            if (!(top < plot.bottom()))
                continue;
            QColor fill = colorOf(col.first);
            for (size_t i = col.first + 1; i < col.last && i < m_pointColors.size(); ++i)
                if (colorOf(i) != fill) {
                    fill = colorOf(i);
                    break;
                }
            fill.setAlpha(150);
            p.setPen(QPen(fill, 1));
            p.drawLine(QPointF(x, std::max(top, plot.top())), QPointF(x, plot.bottom()));
        }
    }
    p.setPen(QPen(m_color, 1));
    DrawLines(p, m_lines.data(), int(m_lines.size()));
}

QPen SignalPlot::linePen() const
{
    return QPen(m_color, m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The line through records [first, last), broken where a value is missing.
std::vector<QPolygonF> SignalPlot::sparseLines(const SeriesView& s, size_t first, size_t last) const
{
    const AxisMap xm = xMap(), ym = valueMap();
    std::vector<QPolygonF> lines;
    QPolygonF line;
    line.reserve(qsizetype(last - first));
    for (size_t i = first; i < last; ++i) {
        const float v = s.value(i);
        if (!std::isfinite(v)) { // a gap breaks the line
            if (line.size() > 1)
                lines.push_back(line);
            line.clear();
            continue;
        }
        line << QPointF(xm.toPixel(s.time(i)), ym.toPixel(shown(v)));
    }
    if (line.size() > 1)
        lines.push_back(std::move(line));
    return lines;
}

bool SignalPlot::sparseRange(const QRectF& plot, const SeriesView& s, size_t& first,
                             size_t& last) const
{
    VisibleRecordRange(s, visibleStart(), visibleWidth(), first, last);
    return last > first && double(last - first) <= 2 * std::max(1.0, plot.width());
}

void SignalPlot::prepareStrokes(qreal pixelRatio)
{
    m_prepared.clear();
    // As a paint lays the chart out: the data may have moved the automatic range.
    invalidateLayout();
    const SeriesView s = view();
    size_t first, last;
    if (m_style == SeriesStyle::Points || s.empty() || !sparseRange(plotRect(), s, first, last))
        return;
    const QTransform device = QTransform::fromScale(pixelRatio, pixelRatio);
    for (const QPolygonF& line : sparseLines(s, first, last))
        m_prepared.push_back(PreparePolyline(device, linePen(), line));
}

int SignalPlot::preparedStrokes() const
{
    return int(std::count_if(m_prepared.begin(), m_prepared.end(),
                             [](const auto& stroke) { return stroke != nullptr; }));
}

void SignalPlot::paintSparse(QPainter& p, const QRectF& plot, const SeriesView& s, size_t first,
                             size_t last)
{
    const AxisMap xm = xMap(), ym = valueMap();
    auto colorOf = [&](size_t i) { return i < m_pointColors.size() && m_pointColors[i].isValid() ? m_pointColors[i] : m_color; };
    p.setRenderHint(QPainter::Antialiasing, true);

    if (m_style == SeriesStyle::Area) {
        // Antialiased neighbours would leave a light seam at every shared edge.
        p.setRenderHint(QPainter::Antialiasing, false);
        // Segments of one colour in a row are filled as one polygon: the same
        // pixels, a fraction of the rasteriser's work for a thousand beats.
        const double base = plot.bottom();
        p.setPen(Qt::NoPen);
        QPolygonF run;
        QColor runColor;
        auto fillRun = [&] {
            if (run.size() > 1) {
                QColor fill = runColor;
                fill.setAlpha(150);
                p.setBrush(fill);
                FillAreaUnder(p, run, base);
            }
            run.clear();
        };
        for (size_t i = first; i + 1 < last; ++i) {
            const float v1 = s.value(i), v2 = s.value(i + 1);
            if (!std::isfinite(v1) || !std::isfinite(v2)) {
                fillRun();
                continue;
            }
            const QColor c = colorOf(i + 1);
            if (!run.isEmpty() && c != runColor)
                fillRun();
            if (run.isEmpty()) {
                runColor = c;
                run << QPointF(xm.toPixel(s.time(i)), ym.toPixel(shown(v1)));
            }
            run << QPointF(xm.toPixel(s.time(i + 1)), ym.toPixel(shown(v2)));
        }
        fillRun();
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, true);
    }
    if (m_style != SeriesStyle::Points) {
        p.setPen(linePen());
        const std::vector<QPolygonF> lines = sparseLines(s, first, last);
        for (size_t k = 0; k < lines.size(); ++k) {
            PreparedPolyline* ready = k < m_prepared.size() ? m_prepared[k].get() : nullptr;
            if (ready && !PreparedFor(*ready, p, lines[k]))
                ready = nullptr;
            m_strokesLaidOver += ready != nullptr;
            DrawPolyline(p, lines[k], ready);
        }
    }
    if (m_style == SeriesStyle::Points || m_style == SeriesStyle::LinePoints) {
        const double r = m_pointSize / 2.0;
        for (size_t i = first; i < last; ++i) {
            const float v = s.value(i);
            if (!std::isfinite(v))
                continue;
            const QColor c = colorOf(i);
            p.setPen(QPen(c.darker(140), 0.8));
            p.setBrush(c);
            p.drawEllipse(QPointF(xm.toPixel(s.time(i)), ym.toPixel(shown(v))), r, r);
        }
        p.setBrush(Qt::NoBrush);
    }
}

void SignalPlot::paintMarkers(QPainter& p, const QRectF& plot)
{
    if (m_markers.empty())
        return;
    const AxisMap xm = xMap(), ym = valueMap();
    size_t lo = 0, hi = m_markers.size();
    if (m_markersSorted) {
        // Visible markers plus one on each side, whose label or arrow may reach in.
        const double t0 = xm.fromPixel(plot.left() - 1), t1 = xm.fromPixel(plot.right() + 1);
        auto byTime = [](const PlotMarker& m, double t) { return m.time < t; };
        lo = size_t(std::lower_bound(m_markers.begin(), m_markers.end(), t0, byTime) - m_markers.begin());
        hi = size_t(std::lower_bound(m_markers.begin() + std::ptrdiff_t(lo), m_markers.end(), t1, byTime) - m_markers.begin());
        lo = lo > 0 ? lo - 1 : 0;
        hi = std::min(m_markers.size(), hi + 1);
    }
    const double top = plot.top();
    // Lines first, at most one per pixel column and colour, so a day of beats
    // zoomed out costs no more than a screenful.
    p.setRenderHint(QPainter::Antialiasing, false);
    int lastColumn = INT_MIN;
    QRgb lastColor = 0;
    for (size_t i = lo; i < hi; ++i) {
        const PlotMarker& m = m_markers[i];
        if (m.shape != MarkerShape::VerticalLine)
            continue;
        const double x = xm.toPixel(m.time);
        const int column = int(std::floor(x));
        if (column == lastColumn && m.color.rgba() == lastColor)
            continue;
        lastColumn = column;
        lastColor = m.color.rgba();
        p.setPen(QPen(m.color, 0));
        p.drawLine(QPointF(column + 0.5, plot.top()), QPointF(column + 0.5, plot.bottom()));
    }
    if (m_intervalArrows) {
        const double y = top + 20;
        for (size_t i = lo; i + 1 < hi; ++i) {
            const double x1 = std::floor(xm.toPixel(m_markers[i].time)) + 0.5;
            const double x2 = std::floor(xm.toPixel(m_markers[i + 1].time)) + 0.5;
            if (x2 - x1 < 10 || x2 < plot.left() || x1 > plot.right())
                continue;
            p.setPen(QPen(m_markers[i].color, 0));
            const QLineF segs[] = {{x1 + 1, y, x2 - 1, y},         {x1 + 1, y, x1 + 4, y - 3},
                                   {x1 + 1, y, x1 + 4, y + 3},     {x2 - 1, y, x2 - 4, y - 3},
                                   {x2 - 1, y, x2 - 4, y + 3}};
            p.drawLines(segs, 5);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = lo; i < hi; ++i) {
        const PlotMarker& m = m_markers[i];
        if (m.shape != MarkerShape::Dot || !std::isfinite(m.value))
            continue;
        const double r = m.size / 2.0;
        p.setPen(QPen(m.color.darker(150), 1));
        p.setBrush(m.color);
        p.drawEllipse(QPointF(xm.toPixel(m.time), ym.toPixel(m.value)), r, r);
    }
    p.setBrush(Qt::NoBrush);
    // Labels right of their marker; one that would cover the previous is left out.
    p.setFont(m_markerFont);
    const QFontMetricsF fm(m_markerFont);
    double lastRight = -1e9;
    QString made;
    QColor madeBackground;
    for (size_t i = lo; i < hi; ++i) {
        const PlotMarker& m = m_markers[i];
        const double x = std::floor(xm.toPixel(m.time)) + 7;
        if (x < lastRight + 3 || x > plot.right())
            continue;
        const QString* label = &m.label;
        const QColor* background = &m.labelBackground;
        if (label->isEmpty() && m_labeler) {
            made.clear();
            madeBackground = QColor();
            m_labeler(i, made, madeBackground);
            label = &made;
            background = &madeBackground;
        }
        if (label->isEmpty())
            continue;
        const double w = fm.horizontalAdvance(*label);
        if (x + w < plot.left())
            continue;
        const QRectF box(x - 1, top + 2, w + 2, fm.height());
        if (background->isValid())
            p.fillRect(box, *background);
        p.setPen(Qt::black);
        p.drawText(QPointF(x, top + 2 + fm.ascent()), *label);
        lastRight = x + w;
    }
}

} // namespace pulvex

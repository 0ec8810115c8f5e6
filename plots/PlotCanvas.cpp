#include "plots/PlotCanvas.h"

#include "plots/AxisText.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pulvex {

namespace {
const QColor kBackground(255, 255, 255);
const QColor kFrame(150, 150, 150);
const QColor kGrid(228, 228, 228);
const QColor kText(38, 38, 38);
constexpr double kTickLength = 4;
constexpr double kLineGrab = 4;  // pixels either side of a draggable line
constexpr double kClickSlop = 3; // a press that moved less is a click
constexpr int kMaxTicks = 400;
} // namespace

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_labelFont = QFont(QStringLiteral("DejaVu Sans"));
    m_labelFont.setPointSizeF(8);
    m_axisTitleFont = m_labelFont;
    m_titleFont = m_labelFont;
    m_titleFont.setPointSizeF(9);
    m_titleFont.setBold(true);
}

void PlotCanvas::setVisibleWindow(double start, double width)
{
    if (!std::isfinite(start) || !std::isfinite(width) || !(width > 0))
        return;
    if (start == m_xStart && width == m_xWidth)
        return;
    m_xStart = start;
    m_xWidth = width;
    m_layoutDirty = true;
    update();
    emit visibleWindowChanged(start, width);
}

void PlotCanvas::setValueRange(double bottom, double top)
{
    if (!std::isfinite(bottom) || !std::isfinite(top))
        return;
    if (bottom == top) {
        // A flat axis would divide by zero in every mapping.
        const double pad = std::max(1e-6, std::fabs(bottom) * 1e-6);
        bottom -= pad;
        top += pad;
    }
    m_yBottom = bottom;
    m_yTop = top;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setXAxisFormat(XAxisFormat f)
{
    m_xFormat = f;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setXTickStep(double step)
{
    m_xStep = step > 0 ? step : 0;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setXTickMinimumStep(double step)
{
    m_xMinStep = step > 0 ? step : 0;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setValueTickStep(double step)
{
    m_yStep = step > 0 ? step : 0;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setGridVisible(bool on)
{
    m_grid = on;
    update();
}

void PlotCanvas::setDecimalSeparator(QChar c)
{
    m_decimal = c;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setTitle(const QString& text)
{
    m_title = text;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setLeftTitle(const QString& text)
{
    m_leftTitle = text;
    m_layoutDirty = true;
    update();
}

void PlotCanvas::setBottomTitle(const QString& text)
{
    m_bottomTitle = text;
    m_layoutDirty = true;
    update();
}

int PlotCanvas::addHorizontalLine(const PlotHLine& line)
{
    const int id = m_nextHLineId++;
    m_hlines[id] = line;
    update();
    return id;
}

void PlotCanvas::removeHorizontalLine(int id)
{
    if (m_dragLine == id)
        m_dragLine = 0;
    m_hlines.erase(id);
    update();
}

void PlotCanvas::setHorizontalLineValue(int id, double value)
{
    auto it = m_hlines.find(id);
    // The line under the user's hand follows the hand, not the program's refreshes.
    if (it == m_hlines.end() || !std::isfinite(value) || m_dragLine == id)
        return;
    it->second.value = value;
    update();
}

void PlotCanvas::setHorizontalLineDraggable(int id, bool on)
{
    auto it = m_hlines.find(id);
    if (it == m_hlines.end())
        return;
    it->second.draggable = on;
    if (!on && m_dragLine == id)
        m_dragLine = 0;
}

void PlotCanvas::setHorizontalLineVisible(int id, bool on)
{
    auto it = m_hlines.find(id);
    if (it == m_hlines.end())
        return;
    it->second.visible = on;
    if (!on && m_dragLine == id)
        m_dragLine = 0;
    update();
}

double PlotCanvas::horizontalLineValue(int id) const
{
    auto it = m_hlines.find(id);
    return it == m_hlines.end() ? 0.0 : it->second.value;
}

PlotHLine PlotCanvas::horizontalLine(int id) const
{
    auto it = m_hlines.find(id);
    return it == m_hlines.end() ? PlotHLine{} : it->second;
}

void PlotCanvas::setBands(std::vector<PlotBand> bands)
{
    m_bands = std::move(bands);
    update();
}

void PlotCanvas::setCursors(std::vector<PlotCursor> cursors)
{
    m_cursors = std::move(cursors);
    update();
}

// ---- layout and mapping ----

void PlotCanvas::effectiveValueRange(double& bottom, double& top) const
{
    bottom = m_yBottom;
    top = m_yTop;
    double b, t;
    if (automaticValueRange(b, t) && std::isfinite(b) && std::isfinite(t)) {
        if (b == t) {
            b -= 1;
            t += 1;
        }
        bottom = b;
        top = t;
    }
}

PlotCanvas::Ticks PlotCanvas::valueTicks(double pixels) const
{
    Ticks t;
    const double lo = std::min(m_layoutBottom, m_layoutTop), hi = std::max(m_layoutBottom, m_layoutTop);
    t.step = m_yStep > 0 ? m_yStep : NiceNumberStep(hi - lo, pixels, 28);
    if (!(t.step > 0) || (hi - lo) / t.step > kMaxTicks)
        t.step = NiceNumberStep(hi - lo, pixels, 28);
    const double k0 = std::ceil(lo / t.step - 1e-9);
    for (int k = 0; k < kMaxTicks; ++k) {
        const double v = (k0 + k) * t.step;
        if (v > hi + t.step * 1e-9)
            break;
        t.values.push_back(v);
    }
    return t;
}

PlotCanvas::Ticks PlotCanvas::xTicks(double pixels) const
{
    Ticks t;
    if (m_xFormat == XAxisFormat::None && !m_grid)
        return t;
    const QFontMetricsF fm(m_labelFont);
    const double end = m_xStart + m_xWidth;
    if (m_xStep > 0 && m_xWidth / m_xStep <= kMaxTicks) {
        t.step = m_xStep;
    } else if (m_xFormat == XAxisFormat::Number) {
        const double w = std::max(fm.horizontalAdvance(FormatAxisNumber(end, 1, m_decimal)),
                                  fm.horizontalAdvance(FormatAxisNumber(m_xStart, 1, m_decimal)));
        t.step = std::max(NiceNumberStep(m_xWidth, pixels, std::max(40.0, w + 20)), m_xMinStep);
    } else {
        // Guess, measure a label of the style that step implies, and choose again.
        double step = NiceTimeStep(m_xWidth, pixels, 70);
        const double largest = std::max(std::fabs(m_xStart), std::fabs(end));
        const double w = fm.horizontalAdvance(FormatTimeText(-largest, TimeStyleFor(step, largest)));
        step = NiceTimeStep(m_xWidth, pixels, w + 18);
        const double w2 = fm.horizontalAdvance(FormatTimeText(-largest, TimeStyleFor(step, largest)));
        t.step = NiceTimeStep(m_xWidth, pixels, w2 + 18);
    }
    const double k0 = std::ceil(m_xStart / t.step - 1e-9);
    for (int k = 0; k < kMaxTicks; ++k) {
        const double v = (k0 + k) * t.step;
        if (v > end + t.step * 1e-9)
            break;
        t.values.push_back(v);
    }
    return t;
}

QString PlotCanvas::xLabel(double x, double step) const
{
    if (m_xFormat == XAxisFormat::Number)
        return FormatAxisNumber(x, step, m_decimal);
    const double largest = std::max(std::fabs(m_xStart), std::fabs(m_xStart + m_xWidth));
    return FormatTimeText(x, TimeStyleFor(step, largest));
}

QString PlotCanvas::valueLabel(double v, double step) const
{
    return FormatAxisNumber(v, step, m_decimal);
}

void PlotCanvas::ensureLayout() const
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    effectiveValueRange(m_layoutBottom, m_layoutTop);

    const QFontMetricsF fm(m_labelFont), ftm(m_titleFont), fam(m_axisTitleFont);
    double top = 8;
    if (!m_title.isEmpty())
        top += ftm.lineSpacing() * (m_title.count(QChar('\n')) + 1) + 4;
    else
        top += fm.height() / 2; // room for the top value label
    double bottom = 6;
    if (m_xFormat != XAxisFormat::None)
        bottom += kTickLength + fm.height() + 2;
    else
        bottom += fm.height() / 2;
    if (!m_bottomTitle.isEmpty())
        bottom += fam.height() + 2;
    const double h = std::max(10.0, height() - top - bottom);

    m_yTicks = valueTicks(h);
    double labelW = 0;
    for (double v : m_yTicks.values)
        labelW = std::max(labelW, fm.horizontalAdvance(valueLabel(v, m_yTicks.step)));
    double left = 6 + labelW + kTickLength + 3;
    if (!m_leftTitle.isEmpty())
        left += fam.height() + 4;
    double right = 12;
    if (m_xFormat == XAxisFormat::Time)
        right = std::max(right, fm.horizontalAdvance(QStringLiteral("00:00.000")) / 2 + 2);
    const double w = std::max(10.0, width() - left - right);
    m_plot = QRectF(std::round(left), std::round(top), std::round(w), std::round(h));
}

QRectF PlotCanvas::plotRect() const
{
    ensureLayout();
    return m_plot;
}

AxisMap PlotCanvas::xMap() const
{
    ensureLayout();
    return {m_xStart, m_xStart + m_xWidth, m_plot.left(), m_plot.right()};
}

AxisMap PlotCanvas::valueMap() const
{
    ensureLayout();
    return {m_layoutBottom, m_layoutTop, m_plot.bottom(), m_plot.top()};
}

double PlotCanvas::xToPixel(double x) const { return xMap().toPixel(x); }
double PlotCanvas::pixelToX(double px) const { return xMap().fromPixel(px); }
double PlotCanvas::valueToPixel(double v) const { return valueMap().toPixel(v); }
double PlotCanvas::pixelToValue(double py) const { return valueMap().fromPixel(py); }

// ---- painting ----

void PlotCanvas::resizeEvent(QResizeEvent* e)
{
    m_layoutDirty = true;
    QWidget::resizeEvent(e);
}

void PlotCanvas::paintEvent(QPaintEvent*)
{
    // Data may have changed the automatic range since the last layout.
    m_layoutDirty = true;
    ensureLayout();
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const QRectF plot = m_plot;
    const AxisMap xm = xMap(), ym = valueMap();

    p.save();
    p.setClipRect(plot);
    for (const PlotBand& b : m_bands) {
        if (b.orientation == Qt::Horizontal) {
            const double y1 = ym.toPixel(b.from), y2 = ym.toPixel(b.to);
            p.fillRect(QRectF(plot.left(), std::min(y1, y2), plot.width(), std::fabs(y2 - y1)), b.color);
        } else {
            const double x1 = xm.toPixel(b.from), x2 = xm.toPixel(b.to);
            if (std::max(x1, x2) < plot.left() || std::min(x1, x2) > plot.right())
                continue;
            p.fillRect(QRectF(std::min(x1, x2), plot.top(), std::fabs(x2 - x1), plot.height()), b.color);
        }
    }
    if (m_grid) {
        p.setPen(QPen(kGrid, 0));
        for (double v : m_yTicks.values) {
            const double y = std::round(ym.toPixel(v)) + 0.5;
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        const Ticks xt = xTicks(plot.width());
        for (double v : xt.values) {
            const double x = std::round(xm.toPixel(v)) + 0.5;
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    paintContent(p, plot);

    p.setRenderHint(QPainter::Antialiasing, true);
    for (const PlotCursor& c : m_cursors) {
        const double x = xm.toPixel(c.x);
        if (x < plot.left() - 1 || x > plot.right() + 1)
            continue;
        p.setPen(QPen(c.color, c.width));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (const auto& [id, line] : m_hlines) {
        if (!line.visible)
            continue;
        const double y = ym.toPixel(line.value);
        p.setPen(QPen(line.color, line.width));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.restore();
    paintAxes(p);
}

void PlotCanvas::paintAxes(QPainter& p) const
{
    const QRectF plot = m_plot;
    const AxisMap xm = xMap(), ym = valueMap();
    const QFontMetricsF fm(m_labelFont);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kFrame, 0));
    p.drawRect(QRect(int(plot.left()) - 1, int(plot.top()) - 1, int(plot.width()) + 1,
                     int(plot.height()) + 1));

    p.setFont(m_labelFont);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Value labels, right-aligned at the ticks.
    for (double v : m_yTicks.values) {
        const double y = std::round(ym.toPixel(v)) + 0.5;
        p.setPen(QPen(kFrame, 0));
        p.drawLine(QPointF(plot.left() - kTickLength, y), QPointF(plot.left(), y));
        p.setPen(kText);
        const QString s = valueLabel(v, m_yTicks.step);
        const double w = fm.horizontalAdvance(s);
        p.drawText(QPointF(plot.left() - kTickLength - 3 - w, y + fm.ascent() / 2 - 1), s);
    }
    // Time or number labels, centred under their ticks; those that would touch
    // their neighbour are skipped.
    if (m_xFormat != XAxisFormat::None) {
        const Ticks xt = xTicks(plot.width());
        double lastRight = -1e9;
        for (double v : xt.values) {
            const double x = std::round(xm.toPixel(v)) + 0.5;
            p.setPen(QPen(kFrame, 0));
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
            const QString s = xLabel(v, xt.step);
            const double w = fm.horizontalAdvance(s);
            const double left = x - w / 2;
            if (left < lastRight + 6 || left + w > width())
                continue;
            p.setPen(kText);
            p.drawText(QPointF(left, plot.bottom() + kTickLength + 1 + fm.ascent()), s);
            lastRight = left + w;
        }
    }
    p.setPen(kText);
    if (!m_bottomTitle.isEmpty()) {
        p.setFont(m_axisTitleFont);
        const QFontMetricsF fam(m_axisTitleFont);
        const double y = height() - 5 - fam.descent();
        p.drawText(QPointF(plot.center().x() - fam.horizontalAdvance(m_bottomTitle) / 2, y), m_bottomTitle);
    }
    if (!m_leftTitle.isEmpty()) {
        p.setFont(m_axisTitleFont);
        const QFontMetricsF fam(m_axisTitleFont);
        // A title longer than the plot is high is shortened rather than run into the
        // corners, where the owner may place its own controls.
        const QString title = fam.elidedText(m_leftTitle, Qt::ElideRight, std::max(20.0, plot.height()));
        p.save();
        p.translate(6 + fam.ascent(), plot.center().y() + fam.horizontalAdvance(title) / 2);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), title);
        p.restore();
    }
    if (!m_title.isEmpty()) {
        p.setFont(m_titleFont);
        const QFontMetricsF ftm(m_titleFont);
        double y = 6 + ftm.ascent();
        for (const QString& line : m_title.split(QChar('\n'))) {
            const QString l = line.trimmed();
            p.drawText(QPointF(plot.center().x() - ftm.horizontalAdvance(l) / 2, y), l);
            y += ftm.lineSpacing();
        }
    }
}

// ---- mouse ----

int PlotCanvas::hLineAt(const QPointF& pos) const
{
    const QRectF plot = plotRect();
    if (pos.x() < plot.left() || pos.x() > plot.right())
        return 0;
    int best = 0;
    double bestDist = kLineGrab + 0.5;
    for (const auto& [id, line] : m_hlines) {
        if (!line.visible || !line.draggable)
            continue;
        const double d = std::fabs(valueToPixel(line.value) - pos.y());
        if (d < bestDist) {
            best = id;
            bestDist = d;
        }
    }
    return best;
}

void PlotCanvas::mousePressEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    m_pressPos = pos;
    m_moved = false;
    if (e->button() == Qt::LeftButton) {
        if (const int id = hLineAt(pos)) {
            m_dragLine = id;
            return;
        }
        if (contentPress(e)) {
            m_contentDrag = true;
            return;
        }
    }
    if (!plotRect().contains(pos))
        return;
    m_pressed = true;
    emit plotPressed(clampX(pixelToX(pos.x())), pixelToValue(pos.y()), e->button(), e->modifiers());
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if ((pos - m_pressPos).manhattanLength() > kClickSlop)
        m_moved = true;
    if (m_dragLine) {
        auto it = m_hlines.find(m_dragLine);
        if (it != m_hlines.end()) {
            // Kept inside the value axis: a line dragged off the plot stays reachable.
            const double lo = std::min(m_layoutBottom, m_layoutTop), hi = std::max(m_layoutBottom, m_layoutTop);
            const double v = std::clamp(pixelToValue(pos.y()), lo, hi);
            if (v != it->second.value) {
                it->second.value = v;
                update();
                emit horizontalLineDragged(m_dragLine, v);
            }
        }
        return;
    }
    if (m_contentDrag) {
        contentMove(e);
        return;
    }
    const QRectF plot = plotRect();
    if (m_pressed)
        emit plotDragged(clampX(pixelToX(pos.x())), pixelToValue(pos.y()), e->buttons());
    if (e->buttons() == Qt::NoButton) {
        if (hLineAt(pos))
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(hoverCursor(pos));
    }
    if (plot.contains(pos))
        emit plotHovered(clampX(pixelToX(pos.x())), pixelToValue(pos.y()));
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if (m_dragLine) {
        const int id = m_dragLine;
        m_dragLine = 0;
        if (m_moved)
            emit horizontalLineDragFinished(id, horizontalLineValue(id));
        return;
    }
    if (m_contentDrag) {
        m_contentDrag = false;
        contentRelease(e);
        return;
    }
    if (!m_pressed)
        return;
    m_pressed = false;
    const double x = clampX(pixelToX(pos.x())), v = pixelToValue(pos.y());
    emit plotReleased(x, v, e->button());
    if (!m_moved)
        emit plotClicked(x, v, e->button(), e->modifiers());
}

void PlotCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if (plotRect().contains(pos))
        emit plotDoubleClicked(clampX(pixelToX(pos.x())), pixelToValue(pos.y()), e->button());
}

void PlotCanvas::contextMenuEvent(QContextMenuEvent* e)
{
    const QPointF pos = e->pos();
    if (!plotRect().contains(pos))
        return;
    emit contextMenuRequested(clampX(pixelToX(pos.x())), pixelToValue(pos.y()), e->globalPos());
}

void PlotCanvas::wheelEvent(QWheelEvent* e)
{
    if (!m_userNavigation) {
        e->ignore();
        return;
    }
    const QPoint d = e->angleDelta();
    const double notches = (d.y() != 0 ? d.y() : d.x()) / 120.0;
    if (notches == 0)
        return;
    if (e->modifiers() & Qt::ControlModifier) {
        const double anchor = pixelToX(e->position().x());
        const double w = std::max(m_minWidth, m_xWidth * std::pow(2.0, -notches));
        const double frac = (anchor - m_xStart) / m_xWidth;
        setVisibleWindow(anchor - frac * w, w);
    } else {
        setVisibleWindow(m_xStart - notches * m_xWidth / 10, m_xWidth);
    }
    e->accept();
}

void PlotCanvas::leaveEvent(QEvent* e)
{
    if (!m_pressed && !m_dragLine && !m_contentDrag)
        unsetCursor();
    QWidget::leaveEvent(e);
}

} // namespace pulvex

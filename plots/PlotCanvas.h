#pragma once
// The frame every chart of the program shares: plot area, axes, grid, titles,
// horizontal lines (draggable thresholds), bands, cursors and the mouse in data
// coordinates. SignalPlot and BarPlot draw their data inside it.
#include "plots/PlotOverlays.h"

#include <QFont>
#include <QWidget>

#include <map>
#include <vector>

namespace pulvex {

class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    enum class XAxisFormat {
        Time,   // seconds as "nn:ss", "nn:ss.zzz", "h:nn:ss" (AxisText.h)
        Number, // plain numbers (ordinal of an interval, slot of a bar)
        None,   // no x labels
    };

    explicit PlotCanvas(QWidget* parent = nullptr);

    // Visible x window: [start, start + width]; width > 0. Emits visibleWindowChanged
    // when it changes, from code or from the user.
    virtual void setVisibleWindow(double start, double width);
    double visibleStart() const { return m_xStart; }
    double visibleWidth() const { return m_xWidth; }
    double visibleEnd() const { return m_xStart + m_xWidth; }

    // Value axis from the bottom value to the top value; bottom > top draws the
    // axis inverted. Equal values are widened so the axis keeps a span.
    void setValueRange(double bottom, double top);
    double valueBottom() const { return m_yBottom; }
    double valueTop() const { return m_yTop; }

    void setXAxisFormat(XAxisFormat f);
    XAxisFormat xAxisFormat() const { return m_xFormat; }
    // 0 chooses steps that keep labels apart; another value is used as given
    // (labels that would overlap are then skipped).
    void setXTickStep(double step);
    // Automatic number ticks never come closer than this (1 for counts).
    void setXTickMinimumStep(double step);
    void setValueTickStep(double step);
    void setGridVisible(bool on);
    void setDecimalSeparator(QChar c);

    void setTitle(const QString& text); // may hold line breaks
    void setLeftTitle(const QString& text);
    void setBottomTitle(const QString& text);
    QString title() const { return m_title; }

    // Horizontal lines, addressed by the id addHorizontalLine returns.
    int addHorizontalLine(const PlotHLine& line);
    void removeHorizontalLine(int id);
    // Ignored while the user drags that line: the drag ends with its own value.
    void setHorizontalLineValue(int id, double value);
    void setHorizontalLineDraggable(int id, bool on);
    void setHorizontalLineVisible(int id, bool on);
    double horizontalLineValue(int id) const;
    PlotHLine horizontalLine(int id) const;

    void setBands(std::vector<PlotBand> bands);
    const std::vector<PlotBand>& bands() const { return m_bands; }
    void setCursors(std::vector<PlotCursor> cursors);
    const std::vector<PlotCursor>& cursors() const { return m_cursors; }

    // The mouse wheel pans by a tenth of the window and Ctrl+wheel zooms by 2 around
    // the mouse. Off by default: the program's charts move only under their controls.
    void setUserNavigationEnabled(bool on) { m_userNavigation = on; }
    void setMinimumVisibleWidth(double w) { m_minWidth = w; }

    // Geometry of the last layout, for callers that place things by pixel.
    QRectF plotRect() const;
    double xToPixel(double x) const;
    double pixelToX(double px) const;
    double valueToPixel(double v) const;
    double pixelToValue(double py) const;
    AxisMap xMap() const;
    AxisMap valueMap() const;

    QSize minimumSizeHint() const override { return {160, 100}; }
    QSize sizeHint() const override { return {640, 300}; }

signals:
    void visibleWindowChanged(double start, double width);
    // Mouse over the plot area, in data coordinates. x is clamped by clampX (the
    // data's time span for a SignalPlot with data).
    void plotPressed(double x, double value, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void plotDragged(double x, double value, Qt::MouseButtons buttons);
    void plotReleased(double x, double value, Qt::MouseButton button);
    void plotClicked(double x, double value, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void plotDoubleClicked(double x, double value, Qt::MouseButton button);
    void plotHovered(double x, double value);
    void contextMenuRequested(double x, double value, const QPoint& globalPos);
    void horizontalLineDragged(int id, double value);
    void horizontalLineDragFinished(int id, double value);

protected:
    // Data and markers, with the painter clipped to the plot area.
    virtual void paintContent(QPainter& p, const QRectF& plot) = 0;
    // Value range for the axis when the subclass scales itself; false keeps the set range.
    virtual bool automaticValueRange(double& /*bottom*/, double& /*top*/) const { return false; }
    virtual double clampX(double x) const { return x; }
    // A press the subclass takes over (dragging a marker); it then gets the moves
    // and the release.
    virtual bool contentPress(QMouseEvent*) { return false; }
    virtual void contentMove(QMouseEvent*) {}
    virtual void contentRelease(QMouseEvent*) {}
    // Cursor shape while hovering at pos with no button down; Qt::ArrowCursor when nothing.
    virtual Qt::CursorShape hoverCursor(const QPointF&) const { return Qt::ArrowCursor; }
    void invalidateLayout() { m_layoutDirty = true; }

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;

    QFont labelFont() const { return m_labelFont; }

private:
    struct Ticks {
        double step = 0;
        std::vector<double> values;
    };
    void ensureLayout() const;
    void effectiveValueRange(double& bottom, double& top) const;
    Ticks valueTicks(double pixels) const;
    Ticks xTicks(double pixels) const;
    QString xLabel(double x, double step) const;
    QString valueLabel(double v, double step) const;
    int hLineAt(const QPointF& pos) const;
    void paintAxes(QPainter& p) const;

    double m_xStart = 0, m_xWidth = 10;
    double m_yBottom = -1, m_yTop = 1;
    XAxisFormat m_xFormat = XAxisFormat::Time;
    double m_xStep = 0, m_yStep = 0, m_xMinStep = 0;
    bool m_grid = true;
    QChar m_decimal = QChar(',');
    QString m_title, m_leftTitle, m_bottomTitle;
    std::map<int, PlotHLine> m_hlines;
    int m_nextHLineId = 1;
    std::vector<PlotBand> m_bands;
    std::vector<PlotCursor> m_cursors;
    bool m_userNavigation = false;
    double m_minWidth = 0.001;

    QFont m_labelFont, m_titleFont, m_axisTitleFont;

    // Layout cache, rebuilt lazily after a change of size, range or text.
    mutable bool m_layoutDirty = true;
    mutable QRectF m_plot;
    mutable double m_layoutBottom = 0, m_layoutTop = 1; // value range used by the layout
    mutable Ticks m_yTicks;

    // Mouse state.
    int m_dragLine = 0; // id of the line being dragged, 0 for none
    bool m_contentDrag = false;
    bool m_pressed = false;
    QPointF m_pressPos;
    bool m_moved = false;
};

} // namespace pulvex

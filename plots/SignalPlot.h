#pragma once
// Time chart of a signal of any length: x in seconds, y in the signal's units.
// A recorded series is shown in place (e.g. a memory-mapped file of float pairs)
// and summarised once, so a paint costs the same at any zoom; a live series is
// appended point by point and keeps one window of points.
#include "plots/LiveSeriesBuffer.h"
#include "plots/MinMaxPyramid.h"
#include "plots/PlotCanvas.h"
#include "plots/SeriesReduction.h"
#include "plots/WidePolyline.h"

#include <functional>
#include <memory>
#include <vector>

namespace pulvex {

class SignalPlot : public PlotCanvas {
    Q_OBJECT
public:
    enum class SeriesStyle {
        Line,       // min/max per pixel column when dense, a polyline when sparse
        LinePoints, // line plus a dot per point (intervalogram)
        Points,     // dots only
        Area,       // line with the area under it filled, each segment in its end point's colour
    };

    explicit SignalPlot(QWidget* parent = nullptr);

    // ---- data ----
    // Records of two floats (time in seconds, non-decreasing; value) at any byte
    // offset, shown in place: never copied, so the array must outlive the plot's use
    // of it (until the next setSeries or clearSeries). Builds the min/max summary in
    // one pass, O(count), unless the owner of the records hands its own summary of
    // them, which must then outlive the plot's use as well.
    void setSeries(const void* pairs, size_t count, const MinMaxPyramid* summary = nullptr);
    // The same for an array the plot keeps (small series such as an intervalogram).
    void setSeries(std::vector<float> pairs);
    void clearSeries();

    // Live series: appending switches the plot to its own live buffer (a recorded
    // series is released first). Points come in time order. The plot repaints once
    // per event-loop pass however many points arrive. Moving the visible window drops
    // the points before it (one is kept to draw the line in from the edge); points
    // more than two window widths older than the newest are dropped as well.
    void appendPoint(double time, float value);
    void appendPoints(const float* pairs, size_t count);
    bool isLive() const { return m_source == Source::Live; }

    size_t pointCount() const { return view().count; }
    bool hasData() const { return !view().empty(); }
    double dataStartTime() const; // 0 without data
    double dataEndTime() const;
    // x clamped to [dataStartTime, dataEndTime]; unchanged without data.
    double clampTime(double t) const;
    // Whether the mouse signals carry x clamped by clampTime (on by default). Off for
    // charts whose callers must see positions beyond the first and last point.
    void setClampMouseToData(bool on) { m_clampMouse = on; }
    SeriesView view() const;

    // ---- look ----
    void setSeriesStyle(SeriesStyle s);
    void setSeriesColor(const QColor& c);
    void setSeriesWidth(qreal w);
    void setPointSize(int px);
    // Colour of each point (index as in the series) for dots and area segments;
    // points without an entry use the series colour. Used while the view is sparse
    // enough to draw single points.
    void setPointColors(std::vector<QColor> colors);
    // Draws every value negated without touching the data (inverting an ECG).
    void setValuesNegated(bool on);
    bool valuesNegated() const { return m_negated; }
    // Fit the value axis to the visible data (5 % margin); off: the range set with
    // setValueRange holds.
    void setAutoValueRange(bool on);
    bool autoValueRange() const { return m_autoRange; }

    // ---- markers ----
    // Markers in time order (hit-testing bisects them; out of order they still work,
    // by a linear search). Indices are those of the vector given.
    void setMarkers(std::vector<PlotMarker> markers);
    const std::vector<PlotMarker>& markers() const { return m_markers; }
    void appendMarker(const PlotMarker& m);
    void insertMarker(int index, const PlotMarker& m);
    void removeMarker(int index);
    void setMarker(int index, const PlotMarker& m);
    void setMarkerTime(int index, double time);
    void setMarkerLabel(int index, const QString& label, const QColor& background);
    // Labels made when painted, for markers without a label of their own: a day of
    // beats gets labels only where it is shown. Called with the marker's index.
    using MarkerLabeler = std::function<void(size_t index, QString& label, QColor& background)>;
    void setMarkerLabeler(MarkerLabeler labeler);
    // The label marker index shows: its own, else the labeler's.
    QString markerLabel(int index, QColor* background = nullptr) const;
    void clearMarkers();
    // Marker nearest to pixel column xPx within tolerancePx, -1 when none.
    int markerNear(double xPx, double tolerancePx = 3) const;
    // Index i of the marker pair whose columns enclose xPx, -1 when none.
    int markerIntervalAt(double xPx) const;
    // A double arrow between consecutive markers, 20 pixels below the plot's top.
    void setMarkerIntervalArrows(bool on);
    // Left-drag moves a marker between its neighbours (one pixel short of each).
    void setMarkersDraggable(bool on);
    void setMarkerTolerance(double px) { m_markerTolerance = px; }
    int draggedMarker() const { return m_dragMarker; }

    void setVisibleWindow(double start, double width) override;

    // Starts drawing the wide lines of the next paint at this ratio of device pixels on the
    // thread pool, for a chart about to be rendered as a picture: that paint lays them over
    // instead of drawing them, and the caller has the time between for other work. The chart
    // must keep its size and data until then; what changed meanwhile is drawn as usual.
    void prepareStrokes(qreal pixelRatio);
    // Strokes prepared for the next paint; strokes laid over by the paints so far.
    int preparedStrokes() const;
    int strokesLaidOver() const { return m_strokesLaidOver; }

signals:
    void dataChanged();
    void markerDragged(int index, double time);
    void markerDragFinished(int index, double time);

protected:
    void paintContent(QPainter& p, const QRectF& plot) override;
    bool automaticValueRange(double& bottom, double& top) const override;
    double clampX(double x) const override { return m_clampMouse ? clampTime(x) : x; }
    bool contentPress(QMouseEvent* e) override;
    void contentMove(QMouseEvent* e) override;
    void contentRelease(QMouseEvent* e) override;
    Qt::CursorShape hoverCursor(const QPointF& pos) const override;

private:
    enum class Source { None, Borrowed, Owned, Live };
    void scheduleRepaint();
    void seriesChanged();
    void paintDense(QPainter& p, const QRectF& plot, const SeriesView& s);
    void paintSparse(QPainter& p, const QRectF& plot, const SeriesView& s, size_t first, size_t last);
    void paintMarkers(QPainter& p, const QRectF& plot);
    QPen linePen() const;
    bool sparseRange(const QRectF& plot, const SeriesView& s, size_t& first, size_t& last) const;
    std::vector<QPolygonF> sparseLines(const SeriesView& s, size_t first, size_t last) const;
    float shown(float v) const { return m_negated ? -v : v; }

    Source m_source = Source::None;
    const void* m_borrowed = nullptr;
    size_t m_borrowedCount = 0;
    std::vector<float> m_owned;
    LiveSeriesBuffer m_live;
    MinMaxPyramid m_ownPyramid;
    const MinMaxPyramid* m_pyramid = &m_ownPyramid; // the summary in use
    std::vector<ColumnSpan> m_columns; // reused by every paint
    std::vector<QLineF> m_lines;
    std::vector<std::shared_ptr<PreparedPolyline>> m_prepared;
    int m_strokesLaidOver = 0;

    SeriesStyle m_style = SeriesStyle::Line;
    QColor m_color = QColor(0, 70, 160);
    qreal m_width = 1;
    int m_pointSize = 5;
    std::vector<QColor> m_pointColors;
    bool m_negated = false;
    bool m_autoRange = false;
    bool m_clampMouse = true;
    bool m_repaintPending = false;

    std::vector<PlotMarker> m_markers;
    bool m_markersSorted = true;
    MarkerLabeler m_labeler;
    bool m_intervalArrows = false;
    bool m_markersDraggable = false;
    double m_markerTolerance = 3;
    int m_dragMarker = -1;
    bool m_dragMoved = false;
    QFont m_markerFont;
};

} // namespace pulvex

#pragma once
// A fixed row of bar slots (rhythmogram, recent beats, the smoothed-RR bar): slot i
// spans x [i, i + 1] on an axis [0, slotCount]. Bars rise from a base value; each
// bar's colour may follow a rule such as "at or above the threshold".
#include "plots/PlotCanvas.h"

#include <functional>
#include <vector>

namespace pulvex {

class BarPlot : public PlotCanvas {
    Q_OBJECT
public:
    enum class FullPolicy {
        Clear,  // appending to a full row empties it and starts again at slot 0
        Scroll, // appending to a full row shifts every bar one slot left
    };
    using ColorRule = std::function<QColor(int slot, double value)>;

    explicit BarPlot(QWidget* parent = nullptr);

    // Empties every slot and sets the x axis to [0, n].
    void setSlotCount(int n);
    int slotCount() const { return int(m_values.size()); }

    // NaN empties a slot. Out-of-range slots are ignored.
    void setBarValue(int slot, double value);
    double barValue(int slot) const;
    // Puts value in the next free slot, applying the full policy first when no slot is free.
    void appendBar(double value);
    void clearBars();
    int nextSlot() const { return m_next; }
    void setFullPolicy(FullPolicy p) { m_policy = p; }

    void setBarBase(double value);
    void setBarColor(const QColor& c);
    void setBarColorRule(ColorRule rule); // overrides the bar colour when set
    void setBarWidthFraction(double f);   // of a slot, 0.05 .. 1

protected:
    void paintContent(QPainter& p, const QRectF& plot) override;

private:
    std::vector<double> m_values;
    int m_next = 0;
    FullPolicy m_policy = FullPolicy::Clear;
    double m_base = 0;
    QColor m_color = QColor(60, 120, 200);
    ColorRule m_rule;
    double m_widthFraction = 0.8;
};

} // namespace pulvex

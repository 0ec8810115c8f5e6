#pragma once
// The spectrum chart (band-coloured area on its tab, band-coloured line in the
// hidden copy for the conclusion) and the two power pies.
#include "review/analysis/FrequencyDisplay.h"

#include <QChartView>

class QPieSeries;
class QValueAxis;

namespace pulvex {

class TSpectrumChart : public QChartView {
    Q_OBJECT
public:
    enum class Style { Area, Line };
    // Titles are the language texts of the tab's chart or of its copy.
    TSpectrumChart(Style style, const QString& title, const QString& leftTitle,
                   const QString& bottomTitle, QWidget* parent = nullptr);

    void SetData(const TSpectrumData& data);
    void Clear();
    double AxisMax() const;
    int RunCount() const;

private:
    Style m_style;
    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisY = nullptr;
};

class TSpectrumPieChart : public QChartView {
    Q_OBJECT
public:
    explicit TSpectrumPieChart(const QString& title, QWidget* parent = nullptr);
    void SetSlices(const std::vector<TPieSlice>& slices);
    void Clear();
    int SliceCount() const;

private:
    QPieSeries* Series = nullptr;
};

} // namespace pulvex

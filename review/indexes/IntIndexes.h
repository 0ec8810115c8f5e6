#pragma once
// The integral indexes without widgets: the health score, the category each
// index falls in, the bars' rectangles and value maps, the region under a point,
// and the paragraphs of the indexes' text. The bar widgets and the picture
// generator both use these, so a scale's colour bands lie where its regions map.
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace pulvex {

struct TRegionInfo {
    float V1 = 0; // included
    float V2 = 0; // excluded
    uint32_t Color = 0; // $AARRGGBB
    QString Text;
};

enum class TLabelAlignment { Near, Center, Far };

struct TLabelInfo {
    QString L;
    float V = 0;
    TLabelAlignment Alignment = TLabelAlignment::Center;
};

// The four indexes and the coloured regions of their bars, in the order the
// bars receive them; hint texts are language keys with their Russian defaults.
enum class TIndexKind { Health, Stress, Adaptation, Aging };
struct TRegionDef {
    float V1, V2;
    uint32_t Color; // $AARRGGBB
    const char* Key;
    const char* Default;
};
const std::vector<TRegionDef>& RegionDefs(TIndexKind kind);

// ---- health index ----
// Height (cm) and weight (kg) as typed on the card, the card's sex ("W" picks the
// women's body-mass thresholds), heart rate, total power and stress index.
// -2: height or weight is not an integer; -1: out of range; else 20..100.
int CalcHealthIndex(const QString& height, const QString& weight, const QString& sex, double HR,
                    double TP, double IN);

// Categories, from 1, as positions in the view's text arrays.
int HealthCategory(double v);     // 1..4
int StressCategory(double v);     // 1..7
int AdaptationCategory(double v); // 1..5
int AgingCategory(double v);      // 1..4

// The ageing rate as its heading and value text show it: one decimal, '.', at
// least 3 characters.
QString AgingText(double v);

// ---- bar geometry ----
struct TBarRects {
    QRectF Bar;   // where the scale picture goes
    QRectF Thumb; // where the marker goes
};

// Position limited to the scale.
double ClampedPosition(double position, double minimum, double maximum);

// Horizontal bar of `client` size with marker and scale pictures of the given
// sizes; false (nothing computed) when a picture has no size.
bool HBarRects(const QSizeF& client, const QSizeF& marker, const QSizeF& scale, double position,
               double minimum, double maximum, TBarRects& r);
double HValueAtPos(const QRectF& bar, double x, double minimum, double maximum);
// The x of value v on a horizontal scale (labels, region frames).
double HPosOfValue(const QRectF& bar, double v, double minimum, double maximum);

// Vertical scales: linear, or the stress index's piecewise scale (Maximum 1000
// or 3000).
enum class TVScale { Linear, Stress };
// Unrounded y of value v; ValueToPos rounds it.
double VPosOfValue(TVScale kind, const QRectF& bar, double v, double minimum, double maximum);
int VValueToPos(TVScale kind, const QRectF& bar, double v, double minimum, double maximum);
double VValueAtPos(TVScale kind, const QRectF& bar, double y, double minimum, double maximum);
bool VBarRects(TVScale kind, const QSizeF& client, const QSizeF& marker, const QSizeF& scale,
               double position, double minimum, double maximum, TBarRects& r);

// The stress bar's scale maximum and labels for a value.
double StressMaximum(double v);
std::vector<TLabelInfo> StressLabels(double maximum);

// The first region with V1 <= v < V2, -1 for none.
int RegionIndexOf(const std::vector<TRegionInfo>& regions, double v);
// Whether (x, y) lies in the bar rectangle, edges included.
bool InsideBar(const QRectF& bar, double x, double y);

// ---- the text of the Indexes tab ----
struct TIndexTexts {
    QString FmtHealth, FmtStress, FmtAdaptation, FmtAging;
    QStringList Health, Stress, Adaptation, Aging; // 4, 7, 5, 4 category texts
    QString NoBody; // said instead of a health category when there is no score
};
struct TIndexParagraph {
    QString Text;
    bool Heading = false;
};
// Heading, category and empty paragraph per index, health first.
std::vector<TIndexParagraph> IntIndexesParagraphs(const TIndexTexts& t, double health, double IN,
                                                  double AMo, double LF_HF);

} // namespace pulvex

#pragma once
// The atlas of organ-system zones without widgets: the twelve zone values from
// the spectrum, their value classes and panel colours, the picture set for the
// participant, the placement of the picture and the fading step.
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace pulvex {

inline constexpr int kAtlasZoneCount = 12;

// Zone values in per cent of their band's power, zone 1 first.
using TMeridians = std::array<float, kAtlasZoneCount>;

// One value class; only Min and Max are used.
struct TMeridianZone {
    QString NameStat;
    QString NameTable;
    uint32_t Color = 0;
    float Min = 0;
    float Max = 0;
};
using TMeridianZones = std::array<TMeridianZone, 5>;

// 0..10, 10..25, 25..50, 50..80, 80..100.
TMeridianZones MakeMeridianZones();

// Each band is cut into four equal sub-bands, one zone each: VLF into zones
// 1, 2, 7, 8, LF into 5, 6, 11, 12, HF into 3, 4, 9, 10. Every spectrum point
// (X in Hz, Y power) adds its power to each zone by the overlap of (previous
// X, X) with the zone's sub-band; each band then in per cent of its sum (all
// zero for a band without power).
TMeridians CalcMeridians(const std::vector<QPointF>& spectrum);

enum class TAtlasClass { Low, Middle, High };
// Below the top of the first class (10) low, from the bottom of the last (80) high.
TAtlasClass AtlasClassOf(float value, const TMeridianZones& zones);
// The overlay suffix: "Y" low, "N" middle, "R" high.
QString AtlasOverlaySuffix(TAtlasClass c);

// The three zone colours (system colours $00BBGGRR) of "moptions.ini".
struct TAtlasColors {
    uint32_t Atlas1 = 0x0080FFFF; // low
    uint32_t Atlas2 = 0x008080FF; // high
    uint32_t Atlas3 = 0x0080FF80; // middle
};
uint32_t AtlasPanelColor(TAtlasClass c, const TAtlasColors& colors);
// Defaults, then the keys "Atlas1".."Atlas3" of appDir + "moptions.ini". False
// with the reason when the file exists but cannot be read (the defaults stay).
bool LoadAtlasColors(const QString& appDir, TAtlasColors& colors, QString* error);

// "Child" up to 16 years (an age that is no whole number counts as 22),
// else "Woman" for sex "W", else "Man".
QString AtlasSetFor(const QString& sex, const QString& age);

// Zones in the order their overlays are laid on the pictures.
inline constexpr std::array<int, kAtlasZoneCount> kAtlasDrawOrder = {9, 12, 1, 2, 3,  4,
                                                                     5, 6,  7, 8, 10, 11};

// One timer tick: the opacity moves by `inc` and turns back at 0 and 100.
struct TAtlasFade {
    int Alpha = 0;
    int Inc = 11;
};
TAtlasFade NextAtlasFade(TAtlasFade f);

// The check-box list at `list` (its left, top and width), whose panels end at
// panelsBottom and whose first panel's right edge is panel1Right, on a tab of
// `client` size; the picture box keeps the picture's aspect, centred right of
// the list.
struct TAtlasLayout {
    int ListHeight = 20;
    QRect Picture;
};
TAtlasLayout AtlasLayout(QSize client, QRect list, int panelsBottom, int panel1Right,
                         QSize picture);

} // namespace pulvex

/*
 * Computes the twelve zone values from an RR spectrum, sorts each value into one of three classes,
 * and maps a class to an overlay letter and to a panel colour read from "moptions.ini". It also
 * picks the picture set from age and sex, steps the fading opacity and fits the picture box to the
 * right of the check-box list. The functions keep no state of their own. CalcMeridians gives the
 * values that AtlasClassOf classes against the bounds from MakeMeridianZones.
 */
#include "review/atlas/AtlasZones.h"

#include "platform/core/ColorText.h"
#include "platform/core/RtlText.h"

#include <algorithm>
#include <cmath>

namespace pulvex {

TMeridianZones MakeMeridianZones()
{
    TMeridianZones z;
    // Six bounds for five zones: zone i spans bounds[i] to bounds[i + 1], so neighbouring zones
    // share an edge.
    const float bounds[] = {0, 10, 25, 50, 80, 100};
    for (size_t i = 0; i < z.size(); ++i) {
        z[i].Min = bounds[i];
        z[i].Max = bounds[i + 1];
    }
    return z;
}

namespace {

struct TBandZones {
    double Lower, Upper;
    std::array<int, 4> Zones; // lowest quarter first
};

// Each row's Zones are 1-based zone numbers, lowest quarter first; CalcMeridians subtracts 1 to
// index TMeridians.
constexpr TBandZones kBands[] = {
    {0.003, 0.04, {1, 2, 7, 8}},
    {0.04, 0.15, {5, 6, 11, 12}},
    {0.15, 0.4, {3, 4, 9, 10}},
};

} // namespace

TMeridians CalcMeridians(const std::vector<QPointF>& spectrum)
{
    TMeridians m{};
    for (const TBandZones& b : kBands) {
        // q is a quarter of the band; for LF (0.04..0.15) it is 0.0275, giving quarters from 0.04,
        // 0.0675, 0.095 and 0.1225.
        const double q = (b.Upper - b.Lower) * 0.25;
        double v[4] = {0, 0, 0, 0};
        double previous = 0;
        for (const QPointF& p : spectrum) {
            const double x = p.x();
            for (int k = 0; k < 4; ++k) {
                const double lo = b.Lower + k * q, hi = b.Lower + (k + 1) * q;
                // Points at X 0.05 then 0.07 in LF: the second covers 0.05..0.07, overlapping
                // quarter one by 0.0175 and quarter two by 0.0025. When X does not rise, the
                // overlap is not positive and nothing is added.
                const double overlap = std::min(hi, x) - std::max(lo, previous);
                if (overlap > 0)
                    v[k] += p.y() * overlap;
            }
            previous = x;
        }
        // A band without power gets 0 in all four zones instead of a division by zero.
        const double sum = v[0] + v[1] + v[2] + v[3];
        for (int k = 0; k < 4; ++k)
            m[size_t(b.Zones[size_t(k)] - 1)] = sum > 0 ? float(v[k] / sum * 100) : 0.0f;
    }
    return m;
}

TAtlasClass AtlasClassOf(float value, const TMeridianZones& zones)
{
    // Only the first zone's Max and the last zone's Min are read: with the default zones 9.9 is
    // Low, 10 and 79.9 Middle, 80 High.
    if (value < zones.front().Max)
        return TAtlasClass::Low;
    if (value >= zones.back().Min)
        return TAtlasClass::High;
    return TAtlasClass::Middle;
}

QString AtlasOverlaySuffix(TAtlasClass c)
{
    switch (c) {
    case TAtlasClass::Low:
        return QStringLiteral("Y");
    case TAtlasClass::High:
        return QStringLiteral("R");
    case TAtlasClass::Middle:
        break;
    }
    return QStringLiteral("N");
}

uint32_t AtlasPanelColor(TAtlasClass c, const TAtlasColors& colors)
{
    switch (c) {
    case TAtlasClass::Low:
        return colors.Atlas1;
    case TAtlasClass::High:
        return colors.Atlas2;
    case TAtlasClass::Middle:
        break;
    }
    return colors.Atlas3;
}

bool LoadAtlasColors(const QString& appDir, TAtlasColors& colors, QString* error)
{
    // Defaults come first and also seed the settings, so a failed read leaves the defaults in
    // place.
    colors = TAtlasColors{};
    std::vector<TColorSetting> s = {{QStringLiteral("Atlas1"), colors.Atlas1},
                                    {QStringLiteral("Atlas2"), colors.Atlas2},
                                    {QStringLiteral("Atlas3"), colors.Atlas3}};
    if (!ReadColorSettings(appDir + QStringLiteral("moptions.ini"), s, error))
        return false;
    colors.Atlas1 = s[0].Color;
    colors.Atlas2 = s[1].Color;
    colors.Atlas3 = s[2].Color;
    return true;
}

QString AtlasSetFor(const QString& sex, const QString& age)
{
    // Non-numeric ages count as 22, so they are adult; "16" gives Child, "17" does not.
    if (StrToIntDef(age, 22) <= 16)
        return QStringLiteral("Child");
    return sex == u"W" ? QStringLiteral("Woman") : QStringLiteral("Man");
}

TAtlasFade NextAtlasFade(TAtlasFade f)
{
    // Alpha 99 with Inc 11 reaches 110, is clamped to 100 and Inc becomes −11, so the next ticks
    // give 89, 78 and so on.
    f.Alpha += f.Inc;
    if (f.Alpha > 100) {
        f.Alpha = 100;
        f.Inc = -f.Inc;
    } else if (f.Alpha < 0) {
        f.Alpha = 0;
        f.Inc = -f.Inc;
    }
    return f;
}

TAtlasLayout AtlasLayout(QSize client, QRect list, int panelsBottom, int panel1Right, QSize picture)
{
    TAtlasLayout l;
    // The list is as tall as panelsBottom + list width − panel1Right, but it never reaches below 8
    // pixels above the client's bottom and is never under 20.
    l.ListHeight = std::max(
        20, std::min(panelsBottom + list.width() - panel1Right, client.height() - list.top() - 8));
    if (picture.width() <= 0 || picture.height() <= 0)
        return l;
    // c is the width right of the list, with a list.left margin on each side. d is the height,
    // with a list.top margin above and below. Both are at least 1.
    const int c = std::max(1, client.width() - (2 * list.left() + list.width()) - list.left());
    const int d = std::max(1, client.height() - 2 * list.top());
    const double a = double(picture.width()) / picture.height();
    int w, h;
    // With c 600, d 400 and an 800×400 picture (a = 2): 1.5 is not above 2, so w = 600 and h =
    // 300, which is placed 50 below list.top.
    if (double(c) / d > a) {
        h = d;
        w = int(RoundHalfEven(d * a));
    } else {
        w = c;
        h = int(RoundHalfEven(c / a));
    }
    l.Picture = QRect(2 * list.left() + list.width() + (c - w) / 2, list.top() + (d - h) / 2, w, h);
    return l;
}

} // namespace pulvex

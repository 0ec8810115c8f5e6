/*
 * Turns the integral index values into scores, categories, texts and bar geometry. The health
 * score is summed from tabled sub-scores, each index is classed by thresholds, and pure functions
 * map values to positions on horizontal and vertical bars and back. The vertical stress scale is
 * not linear: its bar is split into thirds at 200, 1000 and, on the extended scale, 3000.
 * IntIndexesParagraphs joins the scores and categories into the report's paragraphs.
 */
#include "review/indexes/IntIndexes.h"

#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"

#include <algorithm>

namespace pulvex {

namespace {

// The first threshold above v picks its score; none picks `rest`.
template <size_t N>
int ScoreBelow(double v, const double (&limits)[N], const int (&scores)[N], int rest)
{
    // Limits must rise. With HR limits 50, 60, 70, a value of 65 fails 50 and 60 and takes the
    // score paired with 70, which is 5. A value equal to a limit goes on to the next one.
    for (size_t i = 0; i < N; ++i)
        if (v < limits[i])
            return scores[i];
    return rest;
}

bool HasSize(const QSizeF& s)
{
    return s.width() > 0 && s.height() > 0;
}

} // namespace

// Each region holds a lower bound, an upper bound, an ARGB colour, a language key and a default
// text. Health, Adaptation and Aging list from the top region down; Stress lists from the bottom
// up.
const std::vector<TRegionDef>& RegionDefs(TIndexKind kind)
{
    // Some Russian defaults carry a Latin C or c where the Cyrillic letter belongs;
    // the language tables are keyed to them as they stand.
    switch (kind) {
    case TIndexKind::Health: {
        static const std::vector<TRegionDef> defs = {
            {75.0f, 100.0f, 0xFF008000u, "svf.intind1.hint1",
             "Высокий уровень здоровья."},
            {50.0f, 75.0f, 0xFFFFFF00u, "svf.intind1.hint2",
             "Средний уровень здоровья."},
            {25.0f, 50.0f, 0xFFFF0000u, "svf.intind1.hint3",
             "Сниженный уровень здоровья."},
            {0.0f, 25.0f, 0xFF8B0000u, "svf.intind1.hint4",
             "Крайне низкий уровень здоровья. Истощение жизненных сил."},
        };
        return defs;
    }
    case TIndexKind::Stress: {
        static const std::vector<TRegionDef> defs = {
            {0.0f, 30.0f, 0xFFFFA500u, "svf.intind3.hint1",
             "Cостояние выраженного дистреcса с преобладанием активности стресс-лимитирующих систем."},
            {30.0f, 60.0f, 0xFF9ACD32u, "svf.intind3.hint2",
             "Состояние компенсированного дистресса (вариант широкой нормы)."},
            {60.0f, 120.0f, 0xFF008000u, "svf.intind3.hint3",
             "Состояние эустресса (узкий коридор нормы)."},
            {120.0f, 200.0f, 0xFF9ACD32u, "svf.intind3.hint4",
             "Состояние транзиторного напряжение механизмов вегетативной регуляции висцеральных функций (вариант широкой нормы)."},
            {200.0f, 500.0f, 0xFFFFA500u, "svf.intind3.hint5",
             "Состояние компенсированного дистресса."},
            {500.0f, 1000.0f, 0xFFFF0000u, "svf.intind3.hint6",
             "Состояние некомпенсированного дистресса."},
            {1000.0f, 3000.0f, 0xFF8B0000u, "svf.intind3.hint7",
             "Состояние кризиса, требующее неотложных мероприятий."},
        };
        return defs;
    }
    case TIndexKind::Adaptation: {
        static const std::vector<TRegionDef> defs = {
            {80.0f, 100.0f, 0xFFFF0000u, "svf.intind2.hint1",
             "Крайне высокая цена адаптации на фоне истощения энергетики и ригидности функциональной лабильности систем адаптации."},
            {50.0f, 80.0f, 0xFFFFFF00u, "svf.intind2.hint2",
             "Высокая цена адаптации, связанная с течением основного заболевания или напряжённого периода жизни."},
            {30.0f, 50.0f, 0xFF00FF00u, "svf.intind2.hint3",
             "Условная норма. Механизмы расхода и сбережения энергии оптимизированы."},
            {15.0f, 30.0f, 0xFF90EE90u, "svf.intind2.hint4",
             "Избыток ресурсов адаптации, запас функциональной лабильности систем регуляции."},
            {0.0f, 15.0f, 0xFFFF0000u, "svf.intind2.hint5",
             "Дисрегуляционная патология, связанная с инертностью систем мобилизации энергетики."},
        };
        return defs;
    }
    case TIndexKind::Aging: {
        static const std::vector<TRegionDef> defs = {
            {5.0f, 7.0f, 0xFFFF0000u, "svf.intind4.hint1",
             "Очень высокая скорость биологического старения."},
            {2.0f, 5.0f, 0xFFFFA500u, "svf.intind4.hint2",
             "Cкорость биологического старения выше возрастной нормы."},
            {0.7f, 2.0f, 0xFF008000u, "svf.intind4.hint3",
             "Cкорость биологического старения соответствует возрастной норме."},
            {0.0f, 0.7f, 0xFF0000FFu, "svf.intind4.hint4",
             "Низкая скорость биологического старения на фоне высокой энтропии."},
        };
        return defs;
    }
    }
    return RegionDefs(TIndexKind::Health);
}

// Returns -2 when height or weight is not a whole number, and -1 when either is out of range (50
// to 300 cm, 30 to 200 kg). Otherwise four sub-scores of 1 to 5 are summed and multiplied by 5,
// giving 20 to 100.
int CalcHealthIndex(const QString& height, const QString& weight, const QString& sex, double HR,
                    double TP, double IN)
{
    int h = 0, w = 0;
    if (!TryStrToInt(height, h) || !TryStrToInt(weight, w))
        return -2;
    if (h < 50 || h > 300 || w < 30 || w > 200)
        return -1;
    // 70 kg and 175 cm give 700000 / 30625 = 22.9, below 25, for a score of 5. HR 65, TP 2000 and
    // IN 100 each also score 5, so the index is 5 × 20 = 100.
    const float bmi = float(w) * 10000.0f / float(h * h);
    static const double women[] = {17, 19, 24, 27};
    static const double others[] = {18, 20, 25, 28};
    static const int bmiScores[] = {2, 4, 5, 3};
    // Only "W" selects the women's table, whose limits are one lower; "M" and an empty sex use the
    // other.
    int score = ScoreBelow(bmi, sex == u"W" ? women : others, bmiScores, 1);
    score += ScoreBelow(HR, {50, 60, 70, 80, 90, 100}, {1, 3, 5, 4, 3, 2}, 1);
    score += ScoreBelow(TP, {300, 700, 1500, 3000, 5000, 7000}, {1, 2, 3, 5, 4, 3}, 1);
    score += ScoreBelow(IN, {30, 60, 120, 200, 500, 1000}, {1, 3, 5, 4, 3, 2}, 1);
    return 5 * score;
}

// Lower bounds count in, so 75 is category 1.
int HealthCategory(double v)
{
    return v >= 75 ? 1 : v >= 50 ? 2 : v >= 25 ? 3 : 4;
}

// Categories 1 to 7 follow the Stress regions in order: 30 falls in 2, and anything from 1000 up
// falls in 7.
int StressCategory(double v)
{
    return ScoreBelow(v, {30, 60, 120, 200, 500, 1000}, {1, 2, 3, 4, 5, 6}, 7);
}

// Bounds are strict: exactly 80 is category 2 and exactly 15 is category 5.
int AdaptationCategory(double v)
{
    return v > 80 ? 1 : v > 50 ? 2 : v > 30 ? 3 : v > 15 ? 4 : 5;
}

int AgingCategory(double v)
{
    return v > 5 ? 1 : v > 2 ? 2 : v > 0.7 ? 3 : 4;
}

QString AgingText(double v)
{
    return FormatFixed(v, 1).rightJustified(3, u' ');
}

double ClampedPosition(double position, double minimum, double maximum)
{
    return std::max(minimum, std::min(maximum, position));
}

// Returns false when the marker or the scale has no area. Otherwise the thumb spans the client
// height less 2 on each side, keeps the marker's aspect ratio, and is centred on the clamped value
// along the bar.
bool HBarRects(const QSizeF& client, const QSizeF& marker, const QSizeF& scale, double position,
               double minimum, double maximum, TBarRects& r)
{
    if (!HasSize(marker) || !HasSize(scale))
        return false;
    const double p = ClampedPosition(position, minimum, maximum);
    r.Thumb.setHeight(client.height() - 4);
    r.Thumb.setWidth(marker.width() * r.Thumb.height() / marker.height());
    // The bar starts half a thumb plus a pixel in, so a thumb centred on the minimum stays inside
    // the client.
    r.Bar.setX(r.Thumb.width() * 0.5 + 1);
    r.Bar.setWidth(client.width() - r.Thumb.width() - 2);
    r.Bar.setHeight(client.height() * scale.height() / marker.height());
    const double barHeight = r.Bar.height();
    r.Bar.moveTop((client.height() - barHeight) * 0.51);
    r.Thumb.moveTop(2);
    const double span = maximum - minimum;
    // A 200 × 24 client and a 10 × 20 marker give a 10 × 20 thumb and a bar from x = 6, 188 wide.
    // Value 50 on 0 to 100 puts the thumb's left at 94 + 6 − 5 = 95.
    r.Thumb.moveLeft((span != 0 ? (p - minimum) * r.Bar.width() / span : 0) + r.Bar.x() -
                     r.Thumb.width() * 0.5);
    return true;
}

// Not clamped, so an x beyond the bar gives a value outside the range.
double HValueAtPos(const QRectF& bar, double x, double minimum, double maximum)
{
    if (bar.width() <= 0)
        return minimum;
    return minimum + (x - bar.x()) * (maximum - minimum) / bar.width();
}

double HPosOfValue(const QRectF& bar, double v, double minimum, double maximum)
{
    const double span = maximum - minimum;
    return bar.x() + (span != 0 ? (v - minimum) * bar.width() / span : 0);
}

// Linear puts maximum at the top. The stress scale gives 0 to 200 the lower third and 200 to 1000
// the rest; above a maximum of 1000, 200 to 1000 takes the middle third and 1000 to 3000 the top
// third. On a bar at y 0 with height 300 to 1000, 500 maps to 125 and 100 maps to 250.
double VPosOfValue(TVScale kind, const QRectF& bar, double v, double minimum, double maximum)
{
    const double H = bar.height(), Y0 = bar.y();
    if (kind == TVScale::Linear) {
        const double span = maximum - minimum;
        return span != 0 ? (maximum - v) * H / span + Y0 : Y0;
    }
    const double lowerThird = Y0 + 2 * H / 3 + (H / 3) * (200 - v) / 200;
    if (maximum > 1000) {
        if (v >= 1000)
            return Y0 + (H / 3) * (3000 - v) / 2000;
        if (v >= 200)
            return Y0 + H / 3 + (H / 3) * (1000 - v) / 800;
        return lowerThird;
    }
    if (v >= 200)
        return Y0 + (1000 - v) * (2 * H / 3) / 800;
    return lowerThird;
}

int VValueToPos(TVScale kind, const QRectF& bar, double v, double minimum, double maximum)
{
    return int(RoundHalfEven(VPosOfValue(kind, bar, v, minimum, maximum)));
}

// Inverse of VPosOfValue, measured from the rounded bar top as VValueToPos rounds. In the same
// example, y = 250 gives 100 and y = 125 gives 500.
double VValueAtPos(TVScale kind, const QRectF& bar, double y, double minimum, double maximum)
{
    const double H = bar.height();
    if (kind == TVScale::Linear) {
        if (H <= 0)
            return minimum;
        return maximum - (y - bar.y()) * (maximum - minimum) / H;
    }
    if (H < 1)
        return 0;
    const double d = y - double(RoundHalfEven(bar.y()));
    const double third = H / 3;
    if (d > 2 * third)
        return 200 - (d - 2 * third) * 200 / third;
    if (maximum > 1000)
        return d > third ? 1000 - (d - third) * 800 / third : 3000 - d * 2000 / third;
    return 1000 - d * 800 / (2 * third);
}

// The thumb spans the client width less 4, the bar sits at 0.54 of the spare width, and the thumb
// is centred on the rounded position of the clamped value.
bool VBarRects(TVScale kind, const QSizeF& client, const QSizeF& marker, const QSizeF& scale,
               double position, double minimum, double maximum, TBarRects& r)
{
    if (!HasSize(marker) || !HasSize(scale))
        return false;
    const double p = ClampedPosition(position, minimum, maximum);
    r.Thumb.setWidth(client.width() - 4);
    r.Thumb.setHeight(marker.height() * r.Thumb.width() / marker.width());
    r.Bar.setY(r.Thumb.height() * 0.5 + 1);
    r.Bar.setHeight(client.height() - r.Thumb.height() - 2);
    r.Bar.setWidth(client.width() * scale.width() / marker.width());
    const double barWidth = r.Bar.width();
    r.Bar.moveLeft((client.width() - barWidth) * 0.54);
    r.Thumb.moveLeft(2);
    r.Thumb.moveTop(VValueToPos(kind, r.Bar, p, minimum, maximum) - r.Thumb.height() * 0.5);
    return true;
}

// Only a value above 1000 extends the scale to 3000, which switches the vertical mapping into
// thirds.
double StressMaximum(double v)
{
    return v > 1000 ? 3000 : 1000;
}

std::vector<TLabelInfo> StressLabels(double maximum)
{
    std::vector<TLabelInfo> labels;
    // 750 is a label only, not a region bound.
    for (int v : {0, 30, 60, 120, 200, 500, 750, 1000})
        labels.push_back({QString::number(v), float(v), TLabelAlignment::Center});
    if (maximum > 1000)
        labels.push_back({QStringLiteral("3000"), 3000.0f, TLabelAlignment::Center});
    return labels;
}

// Regions are half-open, so the top of the last region (100 for health, 3000 for stress) finds
// none and gives -1.
int RegionIndexOf(const std::vector<TRegionInfo>& regions, double v)
{
    for (size_t i = 0; i < regions.size(); ++i)
        if (regions[i].V1 <= v && v < regions[i].V2)
            return int(i);
    return -1;
}

bool InsideBar(const QRectF& bar, double x, double y)
{
    return x >= bar.left() && x <= bar.right() && y >= bar.top() && y <= bar.bottom();
}

// Each index adds three paragraphs: a heading flagged true, its category text and an empty one.
// They come in the order health, stress, adaptation, aging, and a category outside the text list
// gives an empty text.
std::vector<TIndexParagraph> IntIndexesParagraphs(const TIndexTexts& t, double health, double IN,
                                                  double AMo, double LF_HF)
{
    auto rounded = [](double v) { return QString::number(RoundHalfEven(v)); };
    auto category = [](const QStringList& texts, int c) {
        return c >= 1 && c <= texts.size() ? texts[c - 1] : QString();
    };
    std::vector<TIndexParagraph> out;
    auto add = [&out](const QString& heading, const QString& text) {
        out.push_back({heading, true});
        out.push_back({text, false});
        out.push_back({QString(), false});
    };
    // Without height and weight there is no score: say so rather than call the
    // participant's health very low.
    if (health < 0)
        add(SafeFormat(t.FmtHealth, QStringLiteral("!!!")), t.NoBody);
    else
        add(SafeFormat(t.FmtHealth, rounded(health)), category(t.Health, HealthCategory(health)));
    add(SafeFormat(t.FmtStress, rounded(IN)), category(t.Stress, StressCategory(IN)));
    add(SafeFormat(t.FmtAdaptation, rounded(AMo)),
        category(t.Adaptation, AdaptationCategory(AMo)));
    add(SafeFormat(t.FmtAging, AgingText(LF_HF)), category(t.Aging, AgingCategory(LF_HF)));
    return out;
}

} // namespace pulvex

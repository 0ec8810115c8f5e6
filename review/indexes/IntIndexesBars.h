#pragma once
// The four indicator bars of the Indexes tab: a scale picture with a soft
// shadow, a star marker at the value, tick labels, the value as text, and a
// frame around the coloured region under the mouse, reported through OnShowHint.
#include "review/indexes/IntIndexes.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>

class QPainter;
class QBrush;
class QPen;

namespace pulvex {

class TIndBar;
// Sender, X and Y in the bar's pixels, the region under the mouse or null.
using TIndHintEvent = std::function<void(TIndBar*, int, int, const TRegionInfo*)>;

// Rounded rectangle of corner diameter d; brush and pen may be null.
void DrawRoundRect(QPainter& g, const QRectF& r, double d, const QBrush* brush, const QPen* pen);
void AddRoundRectPath(QPainterPath& path, const QRectF& r, double d);
// A soft shadow falling to the lower right of r, n + 1 layers.
void DrawShadow(QPainter& g, const QRectF& r, int n);

// The bars' and the balloon's "Times New Roman" at a pixel size.
QFont IndexFont(int pixels, bool bold);

// A picture of the program's "res" folder, found without regard to case; null
// when missing.
QImage LoadIndexPicture(const QString& name);

class TIndBar : public QWidget {
    Q_OBJECT
public:
    explicit TIndBar(QWidget* parent = nullptr);

    QImage img;
    QImage imgThumb;
    QRectF BarRect;
    QRectF ThumbRect;
    // The region under the mouse, or null.
    const TRegionInfo* CurrRegion() const;
    std::vector<TRegionInfo> Regions;
    std::vector<TLabelInfo> Labels;
    TIndHintEvent OnShowHint;

    float Position() const { return FPosition; }
    void SetPosition(float v) { FSetPosition(v); }
    float Minimum() const { return Fmin; }
    float Maximum() const { return Fmax; }
    void SetMinimum(float v) { Fmin = v; }
    void SetMaximum(float v) { Fmax = v; }

    void AddLabel(const QString& AL, float AV, TLabelAlignment AA);
    void AddRegion(float V1, float V2, uint32_t Color, const QString& Text);
    void ClearRegions();
    void SetBounds(int left, int top, int width, int height);

    // Hover tracking in client pixels.
    void MouseMove(int X, int Y);
    void MouseLeave();

    virtual void CalcRects() = 0;
    virtual float ValueAtPos(int X, int Y) const = 0;
    virtual void Draw(QPainter& g, int CW, int CH) = 0;

protected:
    virtual void FSetPosition(float v);
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    bool HasPictures() const;
    // Shadow, scale and marker, then the labels through `labelAt`, the region
    // frame through `regionRect`, then the value text.
    void DrawCommon(QPainter& g, const std::function<void(QPainter&, const TLabelInfo&)>& label,
                    const std::function<QRectF(const TRegionInfo&)>& regionRect);

    int FCurrRegion = -1;
    float FPosition = 20;
    float Fmin = 0;
    float Fmax = 100;
};

class TsHBar : public TIndBar {
    Q_OBJECT
public:
    using TIndBar::TIndBar;
    void CalcRects() override;
    float ValueAtPos(int X, int Y) const override;
    void Draw(QPainter& g, int CW, int CH) override;

protected:
    virtual void PaintValue(QPainter& /*g*/, const QFont& /*f*/) {}
    // The value text beside the marker, flipped left when it would leave the bar.
    void PaintValueText(QPainter& g, const QFont& f, const QString& text);
};

class TsVBar : public TIndBar {
    Q_OBJECT
public:
    using TIndBar::TIndBar;
    void CalcRects() override;
    float ValueAtPos(int X, int Y) const override;
    virtual int ValueToPos(float V) const;
    void Draw(QPainter& g, int CW, int CH) override;

protected:
    virtual TVScale Scale() const { return TVScale::Linear; }
    virtual void PaintValue(QPainter& /*g*/, const QFont& /*f*/) {}
    void PaintValueText(QPainter& g, const QFont& f, const QString& text, const QColor& color);
};

class TsAdaptBar : public TsHBar {
    Q_OBJECT
public:
    explicit TsAdaptBar(QWidget* parent = nullptr);

protected:
    void PaintValue(QPainter& g, const QFont& f) override;
};

class TsBiolStarBar : public TsHBar {
    Q_OBJECT
public:
    explicit TsBiolStarBar(QWidget* parent = nullptr);

protected:
    void PaintValue(QPainter& g, const QFont& f) override;
};

class TsIndZdorovBar : public TsVBar {
    Q_OBJECT
public:
    explicit TsIndZdorovBar(QWidget* parent = nullptr);

protected:
    void PaintValue(QPainter& g, const QFont& f) override;
};

class TsIndStressBar : public TsVBar {
    Q_OBJECT
public:
    explicit TsIndStressBar(QWidget* parent = nullptr);
    QImage img1, img2;

protected:
    TVScale Scale() const override { return TVScale::Stress; }
    void FSetPosition(float v) override;
    void PaintValue(QPainter& g, const QFont& f) override;
};

} // namespace pulvex

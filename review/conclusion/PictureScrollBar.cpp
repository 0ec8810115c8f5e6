#include "review/conclusion/PictureScrollBar.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace pulvex {

namespace {

bool Opaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

PictureScrollBar::PictureScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

bool PictureScrollBar::SameDrawing(const QStyleOptionSlider& o, qreal ratio) const
{
    const QStyleOptionSlider& k = m_option;
    return !m_picture.isNull() && m_style == style() && m_picture.devicePixelRatio() == ratio &&
           o.rect == k.rect && o.state == k.state && o.direction == k.direction &&
           o.palette.cacheKey() == k.palette.cacheKey() && o.orientation == k.orientation &&
           o.minimum == k.minimum && o.maximum == k.maximum &&
           o.sliderPosition == k.sliderPosition && o.sliderValue == k.sliderValue &&
           o.singleStep == k.singleStep && o.pageStep == k.pageStep &&
           o.upsideDown == k.upsideDown && o.subControls == k.subControls &&
           o.activeSubControls == k.activeSubControls && o.styleObject == k.styleObject;
}

void PictureScrollBar::paintEvent(QPaintEvent* event)
{
    // The mouse's part in the drawing (which part it is over or holds) is the scroll bar's
    // own: leave it to it.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QTransform t = p.deviceTransform();
    const qreal ratio = t.m11();
    // The picture's pixels must fall on the device's: a whole shift and the scale the style
    // sees (a widget drawn into a picture of other pixels is drawn as usual).
    if (t.type() > QTransform::TxScale || t.m22() != ratio || ratio != devicePixelRatioF() ||
        t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) {
        p.end();
        QScrollBar::paintEvent(event);
        return;
    }
    // What QScrollBar draws from when no mouse is involved.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    if (!SameDrawing(option, ratio)) {
        QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter q(&picture);
            q.setFont(font());
            q.setPen(palette().color(foregroundRole()));
            q.setBackground(palette().brush(backgroundRole()));
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &q, this);
        }
        // Drawn over what lies below, a see-through pixel would not be the picture's.
        m_picture = Opaque(picture) ? picture : QImage();
        m_option = option;
        m_style = style();
        if (m_picture.isNull()) {
            p.end();
            QScrollBar::paintEvent(event);
            return;
        }
    }
    p.drawImage(0, 0, m_picture);
}

} // namespace pulvex

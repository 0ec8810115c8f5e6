#pragma once
// A scroll bar that keeps its last drawing.
#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace pulvex {

// Draws as its style draws a scroll bar, but keeps the picture and shows it again while
// nothing it is drawn from has changed. A tall one has the raster engine split its fills
// over the thread pool and wait for it at every repaint of the window around it, which on
// a busy machine costs more than the drawing; its picture is copied on this thread. While
// the mouse is over it or holds it, and where the style leaves any pixel see-through, it
// is drawn as usual.
class PictureScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit PictureScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool SameDrawing(const QStyleOptionSlider& option, qreal ratio) const;

    QImage m_picture;
    QStyleOptionSlider m_option; // what the picture was drawn from
    const QStyle* m_style = nullptr;
};

} // namespace pulvex

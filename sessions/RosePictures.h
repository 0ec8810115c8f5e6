#pragma once
// The pictures of the training window: "fon.png" under each rose "R01.png",
// "R02.png", ... of the folder, numbered without gaps.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>

class QEvent;
class QLabel;
class QObject;
class QWidget;

namespace pulvex {

struct TRosePictures {
    QImage GameBack;         // empty when "fon.png" is missing
    QList<QImage> GameRoses; // each rose already drawn over the background
};

TRosePictures LoadGamePictures(const QString& picsDir);
// Draws picture `index` centred and scaled to fit `box`; nothing without pictures.
void PaintRose(QPainter& p, const QRect& box, const TRosePictures& pics, int index);
// Paints picture `index` into `box` when `e` is the box's paint event; true then.
bool PaintRoseOn(QWidget* box, QObject* o, QEvent* e, const TRosePictures& pics, int index);

// The header's indicator: the full rose in colour at or above the threshold, grey
// below, 56 pixels; nothing without pictures.
class TRoseIndicator {
public:
    void Load(const TRosePictures& pics, const QString& picsDir);
    void Show(QLabel* label, bool green);

private:
    QPixmap m_green;
    QPixmap m_gray;
    bool m_greenShown = false;
};

} // namespace pulvex

#pragma once
// The pictures of the training window: "fon.png" under each rose "R01.png",
// "R02.png", ... of the folder, numbered without gaps.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace pulvex {

struct TRosePictures {
    QImage GameBack;         // empty when "fon.png" is missing
    QList<QImage> GameRoses; // each rose already drawn over the background
};

TRosePictures LoadGamePictures(const QString& picsDir);
// Draws picture `index` centred and scaled to fit `box`; nothing without pictures.
void PaintRose(QPainter& p, const QRect& box, const TRosePictures& pics, int index);
// The header's indicator: the full rose of `picsDir` in colour (at or above the
// threshold) and in grey (below), 56 pixels; both null without pictures.
void MakeRoseIndicators(const TRosePictures& pics, const QString& picsDir, QPixmap& green,
                        QPixmap& gray);

} // namespace pulvex

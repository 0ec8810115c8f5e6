#pragma once
// The pictures of the training window: "fon.png" under each rose "R01.png",
// "R02.png", ... of the folder, numbered without gaps.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <memory>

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
// The folder's pictures, decoded on the first call for that folder and shared from then on:
// the training windows are made at start-up, hidden, and show the same roses.
const TRosePictures& SharedGamePictures(const QString& picsDir);
// How many roses the folder holds, read from the files' headers without decoding them.
int GameRoseCount(const QString& picsDir);
// Draws picture `index` centred and scaled to fit `box`; nothing without pictures.
void PaintRose(QPainter& p, const QRect& box, const TRosePictures& pics, int index);
// Paints picture `index` of the folder's shared pictures into `box` when `e` is the box's
// paint event; true then.
bool PaintRoseOn(QWidget* box, QObject* o, QEvent* e, const QString& picsDir, int index);

// The header's indicator: the full rose in colour at or above the threshold, grey
// below, 56 pixels; nothing without pictures.
class TRoseIndicator {
public:
    // The folder's pictures are read when the label is first shown.
    void Load(const QString& picsDir);
    void Show(QLabel* label, bool green);

private:
    void Decode();

    QString m_dir;
    bool m_decoded = false;
    bool m_greenWanted = false;
    QPixmap m_green;
    QPixmap m_gray;
    bool m_greenShown = false;
    std::unique_ptr<QObject> m_firstShow; // waits for the label to be shown
};

} // namespace pulvex

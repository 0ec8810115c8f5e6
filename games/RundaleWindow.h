#pragma once
// The stand-in game's window: who plays, the device, every RR value received as a
// number and as running bars, and the buttons a real game would press for itself.
#include "games/RundaleLink.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace rundale {

class TRRBars : public QWidget {
public:
    explicit TRRBars(const QList<int>& rr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QList<int>& FRR;
};

class TRundaleWindow : public QWidget {
    Q_OBJECT
public:
    explicit TRundaleWindow(TRundaleLink& link);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Poll();
    void Show();

    TRundaleLink& FLink;
    int FTrial = 0;
    bool FInTrial = false;
    QLabel* FPlayer;
    QLabel* FDevice;
    QLabel* FRR;
    QLabel* FTrialLabel;
    QPushButton* FStart;
    QPushButton* FEnd;
    TRRBars* FBars;
    QTimer FTimer;
};

} // namespace rundale

/*
 * Shows the link's state in a window polled every 50 ms and lets the user start and end trials and
 * exit by hand. TRRBars draws straight from the link's RR list by reference, so Show only has to
 * refresh the labels and ask the bars to repaint. Show runs after each button press and after any
 * poll that added lines. Closing the window, by button or when the poll reports the end, writes
 * the data file.
 */
#include "games/RundaleWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rundale {

TRRBars::TRRBars(const QList<int>& rr, QWidget* parent) : QWidget(parent), FRR(rr)
{
    setMinimumSize(480, 200);
}

void TRRBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 252));
    p.setPen(QColor(200, 200, 210));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The last intervals that fit, 6 px a bar, on a 300..1500 ms scale.
    const int n = std::min<int>(int(FRR.size()), width() / 6);
    for (int i = 0; i < n; ++i) {
        // Takes the newest n values in order, with the oldest on the left.
        const int v = FRR[FRR.size() - n + i];
        // Example: 900 ms gives (900 − 300) / 1200 = 0.5, which is a 96 px bar on a 200 px widget;
        // any value at or below 324 ms keeps the 2 % minimum.
        const double f = std::clamp((v - 300) / 1200.0, 0.02, 1.0);
        const int h = int(f * (height() - 8));
        p.fillRect(QRect(4 + i * 6, height() - 4 - h, 4, h), QColor(20, 70, 150));
    }
}

TRundaleWindow::TRundaleWindow(TRundaleLink& link) : FLink(link)
{
    setWindowTitle(QStringLiteral("Rundale"));
    auto* v = new QVBoxLayout(this);
    FPlayer = new QLabel(this);
    FDevice = new QLabel(this);
    FTrialLabel = new QLabel(this);
    FRR = new QLabel(this);
    QFont big = FRR->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    FRR->setFont(big);
    v->addWidget(FPlayer);
    v->addWidget(FDevice);
    v->addWidget(FTrialLabel);
    v->addWidget(FRR);
    // Bound to FLink.RR itself, so new values appear on the next repaint without any copying.
    FBars = new TRRBars(FLink.RR, this);
    v->addWidget(FBars, 1);
    auto* row = new QHBoxLayout();
    FStart = new QPushButton(QStringLiteral("Start trial"), this);
    FEnd = new QPushButton(QStringLiteral("End trial"), this);
    auto* quit = new QPushButton(QStringLiteral("Exit game"), this);
    row->addWidget(FStart);
    row->addWidget(FEnd);
    row->addStretch();
    row->addWidget(quit);
    v->addLayout(row);
    connect(FStart, &QPushButton::clicked, this, [this] {
        // Trials are numbered from 1; FTrial counts the trials started.
        FLink.StartTrial(++FTrial);
        FInTrial = true;
        Show();
    });
    connect(FEnd, &QPushButton::clicked, this, [this] {
        FLink.EndTrial();
        FInTrial = false;
        Show();
    });
    connect(quit, &QPushButton::clicked, this, [this] {
        // close() runs closeEvent, which writes the data file.
        FLink.SendExit();
        close();
    });
    FTimer.setInterval(50);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start();
    Show();
}

void TRundaleWindow::Poll()
{
    const qsizetype before = FLink.Lines.size();
    if (!FLink.Poll()) {
        close();
        return;
    }
    // The labels are refreshed only when the poll added lines.
    if (FLink.Lines.size() != before)
        Show();
}

void TRundaleWindow::Show()
{
    FPlayer->setText(QStringLiteral("Player: ") + FLink.Player);
    FDevice->setText(QStringLiteral("DEVICE: ") + FLink.Device);
    FTrialLabel->setText(FInTrial ? QStringLiteral("Trial %1 running").arg(FTrial)
                                  : QStringLiteral("No trial running (%1 done)").arg(FTrial));
    FRR->setText(FLink.RR.isEmpty() ? QStringLiteral("RR: -")
                                    : QStringLiteral("RR: %1 ms").arg(FLink.RR.last()));
    // Allows at most three trials: Start stays disabled during a trial and after the third.
    FStart->setEnabled(!FInTrial && FTrial < 3);
    FEnd->setEnabled(FInTrial);
    FBars->update();
}

void TRundaleWindow::closeEvent(QCloseEvent* e)
{
    // Stopped so that no poll runs on a window that is closing.
    FTimer.stop();
    FLink.WriteDataFile();
    e->accept();
}

} // namespace rundale

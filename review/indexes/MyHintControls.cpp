#include "review/indexes/MyHintControls.h"

#include "platform/core/RtlText.h"
#include "review/indexes/IntIndexesBars.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pulvex {

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Heights of the title and the text wrapped at the balloon's text width.
struct TLayout {
    double Width, H1, H2;
};

TLayout Measure(int AWidth, int shadow, const QString& S1, const QString& S2)
{
    TLayout l{double(AWidth - shadow - 20), 0, 0};
    const QRectF box(10, 10, l.Width, 10000);
    if (!S1.isEmpty())
        l.H1 = QFontMetricsF(IndexFont(16, true)).boundingRect(box, textFlags, S1).height();
    if (!S2.isEmpty())
        l.H2 = QFontMetricsF(IndexFont(14, false)).boundingRect(box, textFlags, S2).height();
    return l;
}

} // namespace

TMyHintWindow::TMyHintWindow(QWidget* owner) : QWidget(owner ? owner->window() : nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    Timer.setInterval(30000);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TMyHintWindow::HideHint);
    AnimationTimer.setInterval(10);
    connect(&AnimationTimer, &QTimer::timeout, this, &TMyHintWindow::AnimationStep);
}

int TMyHintWindow::CalcHintHeight(int AWidth, const QString& S1, const QString& S2) const
{
    const TLayout l = Measure(AWidth, ShadowOffset, S1, S2);
    return int(RoundHalfEven(l.H1 + l.H2 + 20 + ShadowOffset));
}

QImage TMyHintWindow::Render(int AWidth, const QString& S1, const QString& S2) const
{
    const TLayout l = Measure(AWidth, ShadowOffset, S1, S2);
    const int H = CalcHintHeight(AWidth, S1, S2);
    QImage bmp(std::max(1, AWidth), std::max(1, H), QImage::Format_ARGB32_Premultiplied);
    bmp.fill(Qt::transparent);
    QPainter g(&bmp);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF B(0, 0, AWidth - ShadowOffset, H - ShadowOffset);
    // The shadow only outside the balloon, so the translucent orange stays clean.
    QPainterPath outside, balloon;
    outside.addRect(bmp.rect());
    AddRoundRectPath(balloon, B, 20);
    g.setClipPath(outside.subtracted(balloon));
    DrawShadow(g, B, ShadowOffset);
    g.setClipping(false);
    const QBrush orange(QColor(255, 165, 0, 240));
    DrawRoundRect(g, B, 20, &orange, nullptr);
    g.setPen(Qt::black);
    g.setFont(IndexFont(16, true));
    g.drawText(QRectF(10, 10, l.Width, l.H1), textFlags, S1);
    g.setFont(IndexFont(14, false));
    g.drawText(QRectF(10, 10 + l.H1, l.Width, H - ShadowOffset - 10 - l.H1), textFlags, S2);
    return bmp;
}

void TMyHintWindow::ActivateHint(int X, int Y, int AWidth, uint32_t, const QString& S1,
                                 const QString& S2)
{
    HideHint();
    m_title = S1;
    m_bmp = Render(AWidth, S1, S2);
    QWidget* host = parentWidget();
    QPoint at(X, Y);
    if (host) {
        // Kept inside the window the way a screen keeps a pop-up on it.
        at = host->mapFromGlobal(at);
        at.setX(std::max(0, std::min(at.x(), host->width() - m_bmp.width())));
        at.setY(std::max(0, std::min(at.y(), host->height() - m_bmp.height())));
    }
    setGeometry(QRect(at, m_bmp.size()));
    raise();
    AnimStepB = 12.75f;
    AnimBlend = 0;
    m_alpha = 0;
    AnimationStep();
    show();
    AnimationTimer.start();
    Timer.start();
}

void TMyHintWindow::HideHint()
{
    Timer.stop();
    AnimationTimer.stop();
    if (isVisible())
        hide();
}

void TMyHintWindow::AnimationStep()
{
    AnimBlend += AnimStepB;
    if (AnimBlend > 255) {
        AnimBlend = 255;
        AnimationTimer.stop();
    }
    m_alpha = int(RoundHalfEven(AnimBlend));
    if (AnimBlend >= 255)
        AnimationTimer.stop();
    update();
}

void TMyHintWindow::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setOpacity(m_alpha / 255.0);
    g.drawImage(0, 0, m_bmp);
}

} // namespace pulvex

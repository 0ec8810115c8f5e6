#pragma once
// The results view's hint balloon: an orange rounded rectangle with a soft
// shadow, a bold title over a wrapped text, fading in and hiding itself after
// 30 seconds. It is an overlay inside the top-level window painted with alpha,
// so it needs no compositor; it never takes the focus and lets the mouse through.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace pulvex {

class TMyHintWindow : public QWidget {
    Q_OBJECT
public:
    // `owner` is any widget of the window the balloon lives in.
    explicit TMyHintWindow(QWidget* owner);

    // X, Y in global coordinates; the balloon is kept inside its window.
    // ABackColor is ignored: the balloon is always orange.
    void ActivateHint(int X, int Y, int AWidth, uint32_t ABackColor, const QString& S1,
                      const QString& S2);
    void HideHint();
    int CalcHintHeight(int AWidth, const QString& S1, const QString& S2) const;

    // The title of the balloon last shown.
    const QString& Title() const { return m_title; }
    // The constant alpha of the fade, 0..255.
    int Alpha() const { return m_alpha; }
    const QImage& Picture() const { return m_bmp; }
    // One tick of the fade-in (AnimationTimer's handler).
    void AnimationStep();

    QTimer Timer;
    QTimer AnimationTimer;
    float AnimStepB = 12.75f;
    float AnimBlend = 0;
    const int ShadowOffset = 10;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage Render(int AWidth, const QString& S1, const QString& S2) const;
    QImage m_bmp;
    QString m_title;
    int m_alpha = 0;
};

} // namespace pulvex

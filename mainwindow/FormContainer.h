#pragma once
// The panel on the left of the main window that holds the participant list or a
// participant's course list and animates the switch between them.
#include "mainwindow/FormTransition.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>

namespace pulvex {

class TFormContainer : public QFrame {
    Q_OBJECT
public:
    explicit TFormContainer(QWidget* owner = nullptr);
    ~TFormContainer() override;

    // A form owned by the container, filling it, not shown.
    template <class FormClass>
    FormClass* CreateForm()
    {
        auto* form = new FormClass(this);
        AdoptForm(form);
        return form;
    }

    // Switches to `form` at once; the picture then changes from the old form to
    // the new one over `interval` ms without holding the event loop.
    void ShowForm(QWidget* form, TFormTransition effect, int interval);
    // Copies the screen area under the container into `b`. Nothing calls it.
    void CreateBackground(QImage& b);

    QWidget* CurrentForm() const { return FCurrentForm; }
    QImage Background;
    // True while transition frames are still being shown.
    bool IsAnimating() const { return FTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AdoptForm(QWidget* form);
    QImage PictureOf(QWidget* form);
    static QImage BlackPicture(const QSize& size);
    void NextFrame();

    class Overlay;
    QPointer<QWidget> FCurrentForm;
    QList<QPointer<QWidget>> FForms;
    Overlay* FOverlay = nullptr;
    QTimer FTimer;
    QImage FOld, FNew, FWork;
    bool FOldPictureShown = false;
    QSize FOldSize;
    TFormTransition FEffect = ftAlpha;
    int FInterval = 1;
    uint32_t FStartTick = 0;
};

} // namespace pulvex

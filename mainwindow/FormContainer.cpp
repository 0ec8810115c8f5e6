#include "mainwindow/FormContainer.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>

namespace pulvex {

// Shows the composed frame on top of the forms while a transition runs.
class TFormContainer::Overlay : public QWidget {
public:
    Overlay(TFormContainer* owner) : QWidget(owner), FOwner(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        FOwner->FOldPictureShown = true;
        QPainter painter(this);
        if (FOwner->FWork.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(0, 0, FOwner->FWork);
    }

private:
    TFormContainer* FOwner;
};

TFormContainer::TFormContainer(QWidget* owner) : QFrame(owner)
{
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    setContentsMargins(0, 0, 0, 0);
    FOverlay = new Overlay(this);
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, &TFormContainer::NextFrame);
}

TFormContainer::~TFormContainer() = default;

void TFormContainer::AdoptForm(QWidget* form)
{
    form->setWindowFlags(Qt::Widget);
    form->setParent(this);
    form->setGeometry(rect());
    form->hide();
    FForms << form;
    FOverlay->raise();
}

QImage TFormContainer::BlackPicture(const QSize& size)
{
    QImage black(size, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

QImage TFormContainer::PictureOf(QWidget* form)
{
    if (QLayout* l = form->layout())
        l->activate();
    return form->grab(QRect(0, 0, width(), height()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void TFormContainer::ShowForm(QWidget* form, TFormTransition effect, int interval)
{
    const QSize size = this->size();
    // An animation still running ends here; its last picture is the current form.
    FTimer.stop();
    FOverlay->hide();

    // With no form before it and no background, the old picture is plain black: it is
    // painted as such and made with the first frame, so the window's first paint at
    // start-up waits for no picture.
    QImage oldPic;
    if (FCurrentForm) {
        oldPic = PictureOf(FCurrentForm);
        FCurrentForm->hide();
    } else if (!Background.isNull()) {
        oldPic = BlackPicture(size);
        QPainter p(&oldPic);
        p.drawImage(0, 0, Background);
    }
    form->setGeometry(0, 0, size.width(), size.height());

    // Every transition starts on the old picture alone: the new form is drawn with the
    // first frame that shows part of it, after the window has been painted.
    FOld = oldPic;
    FOldPictureShown = false;
    FOldSize = size;
    FNew = QImage();
    FWork = oldPic;
    FEffect = effect;
    FInterval = interval > 0 ? interval : 1;
    FStartTick = TransitionClock();

    form->show();
    FCurrentForm = form;
    FOverlay->setGeometry(rect());
    FOverlay->raise();
    FOverlay->show();
    FTimer.start();
}

void TFormContainer::NextFrame()
{
    // A frame due before the old picture was first painted waits for that paint: the
    // new form's picture would delay the window's first paint (at start-up the timer
    // can come before the window is exposed). A hidden container animates as ever.
    if (!FOldPictureShown && FOverlay->isVisible())
        return;
    const double p = TransitionProgress(FStartTick, TransitionClock(), FInterval);
    if (FOld.isNull())
        FWork = FOld = BlackPicture(FOldSize);
    if (FNew.isNull() && FCurrentForm)
        FNew = PictureOf(FCurrentForm);
    ComposeTransitionFrame(FWork, FOld, FNew, FEffect, p);
    FOverlay->update();
    if (p >= 1.0) {
        FTimer.stop();
        FOverlay->hide();
        FOld = FNew = FWork = QImage();
    }
}

void TFormContainer::CreateBackground(QImage& b)
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QPoint at = mapToGlobal(QPoint(0, 0));
    b = s ? s->grabWindow(0, at.x(), at.y(), width(), height())
                .toImage()
                .convertToFormat(QImage::Format_RGB888)
          : QImage();
}

void TFormContainer::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!Background.isNull()) {
        QPainter p(this);
        p.drawImage(0, 0, Background);
    }
}

void TFormContainer::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    for (const auto& f : FForms)
        if (f)
            f->setGeometry(rect());
    FOverlay->setGeometry(rect());
}

} // namespace pulvex

#include "mainwindow/FormContainer.h"

#include <QLabel>
#include <QThread>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {
class TColourForm : public QWidget {
public:
    explicit TColourForm(QWidget* owner) : QWidget(owner)
    {
        setAutoFillBackground(true);
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(QStringLiteral("form"), this));
    }
};

// A window of 300x400 filled by a form container, not shown yet.
struct TContainerWindow {
    QWidget Window;
    TFormContainer* Container = new TFormContainer(&Window);
    TContainerWindow()
    {
        Window.resize(300, 400);
        Container->setGeometry(0, 0, 300, 400);
    }
};

// Counts the paints of the watched widgets, and how many of `form`'s came before the
// first of `overlay`'s.
class TPaintOrder : public QObject {
public:
    QWidget* Form = nullptr;
    int FormPaints = 0;
    int FormPaintsBeforeOverlay = -1;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            if (o == Form)
                ++FormPaints;
            else if (FormPaintsBeforeOverlay < 0)
                FormPaintsBeforeOverlay = FormPaints;
        }
        return false;
    }
};
} // namespace

TEST(FormContainer, SwitchesAtOnceAndAnimatesWithoutHoldingTheLoop)
{
    TContainerWindow w;
    QWidget& window = w.Window;
    TFormContainer* fc = w.Container;
    auto* a = fc->CreateForm<TColourForm>();
    auto* b = fc->CreateForm<TColourForm>();
    EXPECT_EQ(a->parentWidget(), fc);
    EXPECT_FALSE(a->isVisibleTo(fc));
    EXPECT_EQ(fc->CurrentForm(), nullptr);
    window.show();

    fc->ShowForm(a, ftAlpha, 500);
    EXPECT_EQ(fc->CurrentForm(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->geometry(), QRect(0, 0, 300, 400));
    EXPECT_TRUE(fc->IsAnimating());
    // Nothing before it: the transition starts on black alone.
    const QImage first = fc->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(first.size(), QSize(300, 400));
    EXPECT_EQ(first.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(first.pixel(299, 399), qRgb(0, 0, 0));
    EXPECT_EQ(first.pixel(150, 200), qRgb(0, 0, 0));

    // A switch during a running transition starts from the current form.
    fc->ShowForm(b, ftMoveLeft, 200);
    EXPECT_EQ(fc->CurrentForm(), b);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fc->IsAnimating(); }, 2000));

    // The current form again: shown, and the container ends up on it.
    fc->ShowForm(b, ftCircle, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fc->IsAnimating(); }, 2000));
    EXPECT_EQ(fc->CurrentForm(), b);
    EXPECT_TRUE(b->isVisible());

    fc->resize(200, 300);
    EXPECT_EQ(b->geometry(), QRect(0, 0, 200, 300));
}

// At start-up the first frame can be due before the window is exposed: the new form's
// picture then waits for the old picture's first paint, not the other way round.
TEST(FormContainer, TheNewFormIsDrawnAfterTheOldPictureIsOnScreen)
{
    TContainerWindow w;
    QWidget& window = w.Window;
    TFormContainer* fc = w.Container;
    auto* a = fc->CreateForm<TColourForm>();
    TPaintOrder order;
    order.Form = a;
    a->installEventFilter(&order);
    for (QWidget* w : fc->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != a)
            w->installEventFilter(&order); // the overlay
    window.show();
    fc->ShowForm(a, ftAlpha, 300);
    QThread::msleep(40); // several frames are due, the window not yet painted
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fc->IsAnimating(); }, 2000));
    EXPECT_EQ(order.FormPaintsBeforeOverlay, 0);
    EXPECT_GT(order.FormPaints, 0);
}

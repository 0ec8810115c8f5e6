// Input during a wait: the user's input to the windows open when it began is
// dropped, a window opened meanwhile works as usual, the program's own requests
// pass, and a press made before the wait leaves nothing pressed.
#include "platform/core/InputDropper.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pulvex;

namespace {

// A window as the main window would be: a field, a button and a shortcut.
struct Window {
    QWidget widget;
    QLineEdit* edit = new QLineEdit(&widget);
    QPushButton* button = new QPushButton(QStringLiteral("Send"), &widget);
    int clicks = 0, shortcuts = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &widget);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        widget.resize(300, 120);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        Activate();
    }
    void Activate()
    {
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        edit->setFocus();
    }
    QWindow* handle() { return widget.windowHandle(); }
    QPoint ButtonCenter() { return button->mapTo(&widget, button->rect().center()); }
    // What the user does: keys, text from an input method, a shortcut, a click on
    // the button, the window's close button.
    void Use()
    {
        QTest::keyClick(handle(), 'a');
        QTest::keyClick(handle(), 'b');
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("c"));
        QCoreApplication::sendEvent(edit, &composed);
        QTest::keyClick(handle(), Qt::Key_S, Qt::ControlModifier);
        QTest::mouseClick(handle(), Qt::LeftButton, {}, ButtonCenter());
        // As the platform delivers it.
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::instance()->notify(handle(), &close);
    }
    // Whether all of Use() came through.
    void ExpectUsed(bool used)
    {
        EXPECT_EQ(edit->text(), used ? "abc" : "");
        EXPECT_EQ(clicks, used ? 1 : 0);
        EXPECT_EQ(shortcuts, used ? 1 : 0);
        EXPECT_NE(widget.isVisible(), used);
    }
};

bool WaitCursorShown()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

} // namespace

TEST(InputDropper, TheUsersInputToTheWindowsOpenAtTheStartIsDropped)
{
    Window w;
    {
        const InputDropper dropper;
        EXPECT_TRUE(WaitCursorShown());
        w.Use();
        w.ExpectUsed(false);
    }
    EXPECT_FALSE(WaitCursorShown());
    w.Use();
    w.ExpectUsed(true);
}

TEST(InputDropper, AWindowOpenedDuringTheWaitTakesTheUsersInput)
{
    Window w;
    const InputDropper dropper;
    Window opened;
    opened.Use();
    opened.ExpectUsed(true);
}

// A box raised meanwhile ends however it is answered; one that cannot be is
// hidden after 20 s, so the test fails instead of hanging.
TEST(InputDropper, ABoxRaisedDuringTheWaitCanBeAnswered)
{
    Window w;
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        QMessageBox::StandardButton result;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox* b) { QTest::keyClick(b->windowHandle(), Qt::Key_Escape); },
         QMessageBox::No},
        {"Return", [](QMessageBox* b) { QTest::keyClick(b->windowHandle(), Qt::Key_Return); },
         QMessageBox::Yes},
        {"a click",
         [](QMessageBox* b) {
             QAbstractButton* no = b->button(QMessageBox::No);
             QTest::mouseClick(b->windowHandle(), Qt::LeftButton, {},
                               no->mapTo(b, no->rect().center()));
         },
         QMessageBox::No},
        {"close()", [](QMessageBox* b) { b->close(); }, QMessageBox::No},
        {"done()", [](QMessageBox* b) { b->done(QMessageBox::Yes); }, QMessageBox::Yes},
    };
    const InputDropper dropper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Pulvex"), QStringLiteral("Error"),
                        QMessageBox::Yes | QMessageBox::No, &w.widget);
        box.setDefaultButton(QMessageBox::Yes);
        QObject context;
        QTimer::singleShot(0, &context, [&] { c.answer(&box); });
        QTimer::singleShot(20000, &context, [&] {
            ADD_FAILURE() << "the box is still open";
            box.hide();
        });
        EXPECT_EQ(box.exec(), c.result);
    }
}

TEST(InputDropper, APressWhoseReleaseIsDroppedLeavesNothingPressed)
{
    Window w;
    QTest::mousePress(w.handle(), Qt::LeftButton, {}, w.ButtonCenter());
    ASSERT_TRUE(w.button->isDown());
    {
        const InputDropper dropper;
        QTest::mouseMove(w.handle(), w.ButtonCenter() + QPoint(1, 0));
        QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, w.ButtonCenter());
        EXPECT_FALSE(w.button->isDown());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // A press and release made during the wait leave nothing either.
        QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.ButtonCenter());
        EXPECT_FALSE(w.button->isDown());
    }
    EXPECT_EQ(w.clicks, 0);
    QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.ButtonCenter());
    EXPECT_EQ(w.clicks, 1);
}

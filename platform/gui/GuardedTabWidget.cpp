#include "platform/gui/GuardedTabWidget.h"

#include <QKeyEvent>
#include <QTabBar>

namespace pulvex {

namespace {

// The tab bar lets its own event handling pick the page with its signals blocked,
// puts its current page back and hands the pick to the guard. Nothing has
// repainted in between: repaints wait for the event loop.
class TGuardedTabBar : public QTabBar {
public:
    explicit TGuardedTabBar(TGuardedTabWidget* owner) : QTabBar(owner), m_owner(owner) {}

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::Shortcut:
            break;
        default:
            return QTabBar::event(e);
        }
        const int before = currentIndex();
        const bool wasBlocked = blockSignals(true);
        const bool handled = QTabBar::event(e);
        const int picked = currentIndex();
        if (picked != before)
            setCurrentIndex(before);
        blockSignals(wasBlocked);
        if (picked != before)
            m_owner->RequestPage(picked);
        return handled;
    }

private:
    TGuardedTabWidget* m_owner;
};

} // namespace

TGuardedTabWidget::TGuardedTabWidget(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new TGuardedTabBar(this));
}

void TGuardedTabWidget::RequestPage(int index)
{
    if (index == currentIndex())
        return;
    if (PageChanging && !PageChanging(index))
        return;
    setCurrentIndex(index);
}

void TGuardedTabWidget::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+Tab and its kin are the tab widget's own keys.
    const int before = currentIndex();
    const bool wasBlocked = tabBar()->blockSignals(true);
    QTabWidget::keyPressEvent(e);
    const int picked = currentIndex();
    if (picked != before)
        tabBar()->setCurrentIndex(before);
    tabBar()->blockSignals(wasBlocked);
    if (picked != before)
        RequestPage(picked);
}

} // namespace pulvex

#pragma once
// A tab widget whose page changes by the user (a click, the keys, the wheel) are
// asked for first: a refused change never shows the new page, not even for one paint.
#include <QTabWidget>

#include <functional>

namespace pulvex {

class TGuardedTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TGuardedTabWidget(QWidget* parent = nullptr);

    // Asked with the page the user is about to open; false keeps the current page.
    // The guard may select another page itself.
    std::function<bool(int newIndex)> PageChanging;

    // The change a user action would make, through the guard.
    void RequestPage(int index);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace pulvex

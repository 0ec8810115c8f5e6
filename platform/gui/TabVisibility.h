#pragma once
// Showing and hiding the pages of a tab widget.
class QTabWidget;
class QWidget;

namespace pulvex {

// Shows or hides `page`'s tab, touching the tab bar only when that changes.
// Qt's setTabVisible with the visibility a tab already has clears the tab bar's
// pending relayout: on a hidden tab widget the tabs shown meanwhile then keep
// their old places (one stretched tab, the others gone) until the bar is
// resized. A call that changes nothing would also repaint the bar.
void SetTabShown(QTabWidget* pages, QWidget* page, bool shown);

} // namespace pulvex

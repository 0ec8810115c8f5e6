#include "platform/gui/TabVisibility.h"

#include <QTabWidget>

namespace pulvex {

void SetTabShown(QTabWidget* pages, QWidget* page, bool shown)
{
    const int index = pages ? pages->indexOf(page) : -1;
    if (index >= 0 && pages->isTabVisible(index) != shown)
        pages->setTabVisible(index, shown);
}

} // namespace pulvex

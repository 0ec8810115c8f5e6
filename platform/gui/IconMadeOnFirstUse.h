#pragma once
// An icon whose pictures are made the first time it is drawn or measured. Start-up
// makes icons for menus, lists and overflow buttons that a run may never show.
#include <QIcon>

#include <functional>

namespace pulvex {

// Until it is made the icon is taken for one with pictures, as `make` must give.
QIcon IconMadeOnFirstUse(std::function<QIcon()> make);

} // namespace pulvex

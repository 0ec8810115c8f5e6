#pragma once
// An icon whose pictures are made the first time it is drawn or measured. Start-up
// makes icons for menus, lists and overflow buttons that a run may never show.
#include <QIcon>

#include <functional>

namespace pulvex {

QIcon IconMadeOnFirstUse(std::function<QIcon()> make);

} // namespace pulvex

#include "review/OnlineVariant.h"

namespace pulvex {

// Weak, so the main window's definition takes its place when both are linked;
// the view and its tests link without the main window.
[[gnu::weak]] bool OnlineVariant = false;

} // namespace pulvex

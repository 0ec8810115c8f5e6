#pragma once
// Qt Charts signals connected by name. A connect to the address of a Charts signal
// makes the program file refer to the library when it loads, and the library is
// loaded only with the first chart (platform/gui/ChartsLibrary.h).
#include <QObject>

#include <functional>

namespace pulvex {

// From now on `call` runs on every emission of `signal` (as SIGNAL() spells it) of
// `sender`, until `sender` or `context` is destroyed. False, with a warning, when
// the sender has no such signal.
bool OnChartSignal(QObject* sender, const char* signal, QObject* context,
                   std::function<void()> call);

} // namespace pulvex

#pragma once
// The single session windows of the program, created hidden at start-up after the
// main window (the options are read by then) and freed at the end.
#include <functional>

namespace pulvex {

// fmSesDuration, fmSesMessage, fmTrainingType, fmTraining, then what
// `afterTraining` creates (the program's monitoring window), then fmSesDurationMon.
void CreateSessionWindows(const std::function<void()>& afterTraining = {});
void DestroySessionWindows();

} // namespace pulvex

#pragma once
// The single session windows of the program, created hidden at start-up after the
// main window (the options are read by then) and freed at the end.
namespace pulvex {

// fmTrainingType, fmSesDuration, fmSesDurationMon, fmSesMessage, fmTraining.
void CreateSessionWindows();
void DestroySessionWindows();

} // namespace pulvex

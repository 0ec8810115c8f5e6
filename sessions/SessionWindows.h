#pragma once
// The single session windows of the program, created hidden at start-up after the
// main window (the options are read by then) and freed at the end.
namespace pulvex {

// fmSesDuration, fmSesMessage, fmTrainingType, fmTraining, fmSesDurationMon.
void CreateSessionWindows();
void DestroySessionWindows();

} // namespace pulvex

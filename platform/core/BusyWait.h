#pragma once
// Long jobs of the main thread (7-Zip packing a seance, a day's signal written out as text):
// meanwhile the program's windows go on painting, and clicks, keys and close requests to
// the windows open when the job began are dropped, not kept for later, so nothing starts
// behind the job's back (see InputDropper.h). Off the main thread,
// or without an application, both simply block.
#include <functional>

class QProcess;

namespace pulvex {

// Until the started process has finished.
void WaitForProcess(QProcess& p);
// Runs work on a thread of its own and returns once it is done; what it throws is
// thrown again to the caller.
void RunWhileDroppingInput(const std::function<void()>& work);

} // namespace pulvex

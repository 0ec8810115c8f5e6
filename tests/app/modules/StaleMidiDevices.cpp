// A MIDI devices module of another build: the entry under its name, handing out the
// table an older interface had. With STALE_INTERFACE it says which interface it was
// built for; without, it is from before modules said so.
#include "platform/core/ProgramModule.h"

namespace {

struct TOldMidiDevices {
    int Count;
    const char* (*Name)(int index);
};

const char* Name(int)
{
    return "old";
}

const TOldMidiDevices Devices{1, &Name};

} // namespace

#ifdef STALE_INTERFACE
PULVEX_MODULE_INTERFACE(PulvexMidiDevices, STALE_INTERFACE);
#endif

extern "C" __attribute__((visibility("default"))) const TOldMidiDevices* PulvexMidiDevices()
{
    return &Devices;
}

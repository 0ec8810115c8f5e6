#include "platform/midi/MidiDevices.h"

extern "C" __attribute__((visibility("default"))) const pulvex::TMidiDevices* PulvexMidiDevices()
{
    static const pulvex::TMidiDevices devices{&pulvex::CreateRtMidiBackend,
                                              &pulvex::CreateFluidSynthBackend,
                                              &pulvex::RenderMidiToWavNow};
    return &devices;
}

/*
 * Exports the module's one entry function. It returns a static table of the functions that build
 * both backends and render to WAV, so the address it hands out stays valid.
 */
#include "platform/midi/MidiDevices.h"

#include "platform/core/ProgramModule.h"

PULVEX_MODULE_INTERFACE(PulvexMidiDevices, pulvex::kMidiDevicesInterface);

extern "C" __attribute__((visibility("default"))) const pulvex::TMidiDevices* PulvexMidiDevices()
{
    static const pulvex::TMidiDevices devices{&pulvex::CreateRtMidiBackend,
                                              &pulvex::CreateFluidSynthBackend,
                                              &pulvex::RenderMidiToWavNow};
    return &devices;
}

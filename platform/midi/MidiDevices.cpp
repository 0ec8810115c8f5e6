/*
 * Reaches the MIDI devices module through its one entry function and forwards each default-backend
 * and rendering call to the table it returns. When that table is null, the backends come back null
 * and rendering answers false.
 */
#include "platform/midi/MidiDevices.h"

#include "platform/core/ProgramModule.h"
#include "platform/midi/FluidSynthBackend.h"

namespace pulvex {

const TMidiDevices* MidiDevices()
{
    using Entry = const TMidiDevices* (*)();
    // Static, so the entry object is built on the first call and shared by all later ones.
    static TProgramModuleEntry<Entry> entry(PULVEX_MIDI_DEVICES_NAME, "PulvexMidiDevices",
                                            kMidiDevicesInterface);
    const Entry found = entry.Get();
    return found ? found() : nullptr;
}

std::shared_ptr<MidiBackend> MakeRtMidiBackend()
{
    const TMidiDevices* devices = MidiDevices();
    return devices ? devices->RtMidi() : nullptr;
}

std::shared_ptr<MidiBackend> MakeFluidSynthBackend()
{
    const TMidiDevices* devices = MidiDevices();
    return devices ? devices->FluidSynth() : nullptr;
}

bool RenderMidiToWav(const std::vector<std::pair<double, std::uint32_t>>& messages, double seconds,
                     const std::string& path, int sampleRate)
{
    const TMidiDevices* devices = MidiDevices();
    return devices && devices->RenderToWav(messages, seconds, path, sampleRate);
}

} // namespace pulvex

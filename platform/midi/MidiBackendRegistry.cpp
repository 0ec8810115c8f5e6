#include "platform/midi/MidiBackend.h"

#include <cstdlib>
#include <cstring>

namespace pulvex {

std::vector<std::shared_ptr<MidiBackend>> MakeDefaultMidiBackends()
{
    std::vector<std::shared_ptr<MidiBackend>> backends;
    // Without the devices' module there are no such ports.
    if (auto rt = MakeRtMidiBackend())
        backends.push_back(std::move(rt));
    const char* synth = std::getenv("PULVEX_MIDI_SYNTH");
    if (!synth || std::strcmp(synth, "off") != 0)
        if (auto fluid = MakeFluidSynthBackend())
            backends.push_back(std::move(fluid));
    return backends;
}

} // namespace pulvex

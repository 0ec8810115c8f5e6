#include "platform/midi/MidiBackend.h"

#include <cstdlib>
#include <cstring>

namespace pulvex {

std::vector<std::shared_ptr<MidiBackend>> MakeDefaultMidiBackends()
{
    std::vector<std::shared_ptr<MidiBackend>> backends{MakeRtMidiBackend()};
    const char* synth = std::getenv("PULVEX_MIDI_SYNTH");
    if (!synth || std::strcmp(synth, "off") != 0)
        backends.push_back(MakeFluidSynthBackend());
    return backends;
}

} // namespace pulvex

#pragma once
// The ports of the sound card (RtMidi over ALSA or JACK) and the built-in synthesizer
// (FluidSynth) live in a module of their own, loaded when a port is first listed or
// opened: those libraries and the sound libraries they bring cost every start of the
// program several milliseconds, and most runs never play a note.
#include "platform/midi/MidiBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pulvex {

// Bumped whenever TMidiDevices or its entry changes.
inline constexpr unsigned kMidiDevicesInterface = 1;

struct TMidiDevices {
    std::shared_ptr<MidiBackend> (*RtMidi)();
    std::shared_ptr<MidiBackend> (*FluidSynth)();
    bool (*RenderToWav)(const std::vector<std::pair<double, std::uint32_t>>& messages,
                        double seconds, const std::string& path, int sampleRate);
};

// The module's entries, loaded on the first call; null when it cannot be loaded.
const TMidiDevices* MidiDevices();

// Inside the module.
std::shared_ptr<MidiBackend> CreateRtMidiBackend();
std::shared_ptr<MidiBackend> CreateFluidSynthBackend();
bool RenderMidiToWavNow(const std::vector<std::pair<double, std::uint32_t>>& messages,
                        double seconds, const std::string& path, int sampleRate);

} // namespace pulvex

// The module's one entry point.
extern "C" const pulvex::TMidiDevices* PulvexMidiDevices();

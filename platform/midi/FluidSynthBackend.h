#pragma once
// The built-in General-MIDI synthesizer: FluidSynth in this process, so music
// is heard on a machine without any MIDI port.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pulvex {

inline constexpr const char* BuiltInSynthName = "General MIDI Synthesizer";

// Plays timed short messages (seconds, message) through the synthesizer into a
// WAV file of `seconds` length instead of the sound card; false on failure.
bool RenderMidiToWav(const std::vector<std::pair<double, std::uint32_t>>& messages, double seconds,
                     const std::string& path, int sampleRate = 44100);

} // namespace pulvex

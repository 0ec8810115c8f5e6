#pragma once
// One source of MIDI ports behind the port layer: RtMidi, the built-in
// synthesizer or the in-memory ports of the tests.
#include "platform/midi/MidiTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pulvex {

class MidiOutConnection {
public:
    virtual ~MidiOutConnection() = default;
    virtual MidiResult sendShort(std::uint32_t message) = 0;
    virtual MidiResult sendLong(const std::uint8_t* data, std::size_t length) = 0;
};

// Where an input connection delivers what arrives, on the backend's thread.
class MidiInSink {
public:
    virtual ~MidiInSink() = default;
    virtual void shortMessage(std::uint32_t message) = 0;
    virtual void longMessage(const std::uint8_t* data, std::size_t length) = 0;
};

class MidiInConnection {
public:
    virtual ~MidiInConnection() = default;
    // The driver may refuse a buffer (a driver out of memory); default accepts.
    virtual MidiResult bufferQueued(std::uint32_t /*size*/) { return MidiNoError; }
};

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    virtual std::vector<MidiPortCaps> outputs() = 0;
    virtual std::vector<MidiPortCaps> inputs() = 0;
    // Opened by the name of a snapshot's port; a port that has gone fails.
    virtual MidiResult openOutput(const MidiPortCaps& port,
                                  std::unique_ptr<MidiOutConnection>& out) = 0;
    // The sink outlives the connection; no delivery follows its destruction.
    virtual MidiResult openInput(const MidiPortCaps& port, MidiInSink* sink,
                                 std::unique_ptr<MidiInConnection>& out) = 0;
    // A port whose capabilities cannot be read (the in-memory ports can be told so).
    virtual MidiResult checkCaps(const MidiPortCaps& /*port*/) { return MidiNoError; }
    virtual MidiResult setVolume(const MidiPortCaps& /*port*/, std::uint32_t /*volume*/)
    {
        return MidiErrNotSupported;
    }
};

// The default backends.
std::shared_ptr<MidiBackend>
MakeRtMidiBackend(); // ALSA sequencer, or JACK with PULVEX_MIDI_API=jack
std::shared_ptr<MidiBackend> MakeFluidSynthBackend(); // the built-in General-MIDI synthesizer

// What the port layer reads when no backends were installed, in the order
// their ports are numbered: RtMidi, then the built-in synthesizer unless
// PULVEX_MIDI_SYNTH=off. The layer knows backends only through this list and
// SetMidiBackends, which is how tests put the in-memory ports in their place.
std::vector<std::shared_ptr<MidiBackend>> MakeDefaultMidiBackends();

} // namespace pulvex

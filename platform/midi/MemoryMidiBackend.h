#pragma once
// MIDI ports held in memory, for tests: configured ports, every message sent
// recorded per port in order, input injected from any thread.
#include "platform/midi/MidiBackend.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pulvex {

struct MemoryMidiPort {
    MidiPortCaps caps;
    MidiResult openResult = MidiNoError;   // what opening it answers
    MidiResult capsResult = MidiNoError;   // what reading its capabilities answers
    MidiResult sendResult = MidiNoError;   // what every send answers
    MidiResult bufferResult = MidiNoError; // what queuing an input buffer answers
    int failSendAfter = -1;                // sends that succeed before sendResult applies (-1: from the first)
};

class MemoryMidiBackend : public MidiBackend {
public:
    void addOutput(const MemoryMidiPort& port);
    void addInput(const MemoryMidiPort& port);
    void clearPorts();
    // Replaces the configuration of the output or input of that name.
    void setPort(const std::string& name, const MemoryMidiPort& port);

    // Every message sent to an output, short ones as their bytes, in order.
    std::vector<std::vector<std::uint8_t>> sent(const std::string& port) const;
    void clearSent();
    int openCount(const std::string& port) const;

    // Deliver to the open input of that port; false when none is open.
    bool injectShort(const std::string& port, std::uint32_t message);
    bool injectLong(const std::string& port, const std::vector<std::uint8_t>& bytes);

    std::vector<MidiPortCaps> outputs() override;
    std::vector<MidiPortCaps> inputs() override;
    MidiResult checkCaps(const MidiPortCaps& port) override;
    MidiResult openOutput(const MidiPortCaps& port, std::unique_ptr<MidiOutConnection>& out) override;
    MidiResult openInput(const MidiPortCaps& port, MidiInSink* sink, std::unique_ptr<MidiInConnection>& out) override;

    // Used by the connections.
    MidiResult record(const std::string& port, std::vector<std::uint8_t> bytes);
    void closed(const std::string& port, bool input, MidiInSink* sink);
    MidiResult bufferResult(const std::string& port) const;

private:
    const MemoryMidiPort* find(const std::vector<MemoryMidiPort>& ports, const std::string& name) const;

    mutable std::recursive_mutex mutex_;
    std::vector<MemoryMidiPort> outs_, ins_;
    std::map<std::string, std::vector<std::vector<std::uint8_t>>> sent_;
    std::map<std::string, int> sendCount_;
    std::map<std::string, int> openOuts_;
    std::map<std::string, MidiInSink*> sinks_;
};

} // namespace pulvex

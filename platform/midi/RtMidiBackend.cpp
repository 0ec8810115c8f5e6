// MIDI ports of the machine through RtMidi: the ALSA sequencer, or JACK when
// PULVEX_MIDI_API=jack (the loopback tests run a private dummy JACK server).
#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiDevices.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace pulvex {
namespace {

// Both the client name RtMidi registers for each probe or connection and the name given to every
// port it opens.
constexpr const char* ClientName = "Pulvex";

// RtMidi calls this instead of throwing once it is set: errors are noted and
// looked at after each call, warnings (a JACK server that is not running) dropped.
struct ErrorNote {
    // Cleared before each send and read right after it; a connection's note starts false, so
    // openByName sees only errors raised while opening.
    std::atomic<bool> failed{false};
    static void callback(RtMidiError::Type type, const std::string&, void* data)
    {
        // Warnings leave the flag alone, so a JACK server that is not running does not count as a
        // failed call.
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
            static_cast<ErrorNote*>(data)->failed = true;
    }
};

// Read afresh on each call: only the exact value "jack" picks JACK, and an unset or any other
// value picks the ALSA sequencer.
RtMidi::Api chosenApi()
{
    const char* api = std::getenv("PULVEX_MIDI_API");
    return api && std::strcmp(api, "jack") == 0 ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// Without the sequencer device RtMidi's ALSA constructor would only complain and throw.
bool midiSystemPresent()
{
    std::error_code ec;
    // JACK is always taken as present. The error_code overload keeps a failed check from throwing
    // and counts it as absent.
    return chosenApi() != RtMidi::LINUX_ALSA || std::filesystem::exists("/dev/snd/seq", ec);
}

// Synthesizers among the ALSA ports; RtMidi names them "client:port c:p".
int alsaTechnology(snd_seq_t* seq, const std::string& name)
{
    if (!seq)
        return MidiTechPort;
    // The "c:p" pair follows the last blank, e.g. a name ending in " 128:0" gives client 128, port
    // 0.
    const auto blank = name.rfind(' ');
    if (blank == std::string::npos)
        return MidiTechPort;
    int client = 0, port = 0;
    const char* end = name.data() + name.size();
    auto [colon, e1] = std::from_chars(name.data() + blank + 1, end, client);
    // Anything but a number directly followed by a colon falls back to a plain port.
    if (e1 != std::errc() || colon == end || *colon != ':')
        return MidiTechPort;
    auto [last, e2] = std::from_chars(colon + 1, end, port);
    // The port number must run to the end of the name, so trailing text also falls back to a plain
    // port.
    if (e2 != std::errc() || last != end)
        return MidiTechPort;
    snd_seq_port_info_t* info;
    // The info block lives on the stack and is freed when the function returns.
    snd_seq_port_info_alloca(&info);
    if (snd_seq_get_any_port_info(seq, client, port, info) < 0)
        return MidiTechPort;
    const unsigned type = snd_seq_port_info_get_type(info);
    const unsigned synth = SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_DIRECT_SAMPLE | SND_SEQ_PORT_TYPE_SAMPLE
                           | SND_SEQ_PORT_TYPE_SYNTHESIZER;
    // Any one of the four synthesizer or sample bits is enough to report the port as a synth.
    return (type & synth) ? MidiTechSynth : MidiTechPort;
}

template <typename Rt>
std::vector<std::string> portNames(Rt& rt)
{
    std::vector<std::string> names;
    // Names are collected in RtMidi's index order, which matches the order the ports were counted
    // in.
    const unsigned n = rt.getPortCount();
    for (unsigned i = 0; i < n; ++i)
        names.push_back(rt.getPortName(i));
    return names;
}

template <typename Rt>
bool openByName(Rt& rt, const std::string& name, const ErrorNote& note)
{
    const unsigned n = rt.getPortCount();
    for (unsigned i = 0; i < n; ++i) {
        // Matching is exact and the first match wins, so of two ports with the same name only the
        // lower-indexed one can be opened.
        if (rt.getPortName(i) == name) {
            rt.openPort(i, ClientName);
            // Errors reach the note through the error callback rather than as exceptions, so both
            // the note and the port state are checked.
            return !note.failed && rt.isPortOpen();
        }
    }
    return false;
}

class RtOut : public MidiOutConnection {
public:
    // Declared before rt, so it is built before rt and destroyed after it, and it outlives the
    // callback pointer rt holds to it.
    ErrorNote note;
    RtMidiOut rt{chosenApi(), ClientName};

    MidiResult sendShort(std::uint32_t m) override
    {
        const auto status = static_cast<std::uint8_t>(m);
        // The status byte is the low byte: 0x7F3C90 gives 0x90, 0x3C, 0x7F, and
        // MidiShortLength(0x90) sends all three.
        const unsigned char bytes[3] = {status, static_cast<unsigned char>(m >> 8), static_cast<unsigned char>(m >> 16)};
        // A program change such as 0xC5 sends only its first two bytes, and a real-time status
        // such as 0xF8 sends one.
        return send(bytes, MidiShortLength(status));
    }
    MidiResult sendLong(const std::uint8_t* data, std::size_t length) override { return send(data, length); }

private:
    MidiResult send(const unsigned char* data, std::size_t n)
    {
        note.failed = false;
        rt.sendMessage(data, n);
        // A failed send is reported as not ready; the message is not retried.
        return note.failed ? MidiErrNotReady : MidiNoError;
    }
};

// Called by RtMidi for each incoming message; the sink must stay valid until the connection
// holding it is destroyed.
void delivered(double, std::vector<unsigned char>* message, void* data)
{
    auto* sink = static_cast<MidiInSink*>(data);
    if (!message || message->empty())
        return;
    // A message starting with SysEx status is passed on whole as a long message.
    if ((*message)[0] == 0xF0) {
        sink->longMessage(message->data(), message->size());
        return;
    }
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < message->size() && i < 3; ++i)
        m |= static_cast<std::uint32_t>((*message)[i]) << (8 * i);
    sink->shortMessage(m);
}

class RtIn : public MidiInConnection {
public:
    ErrorNote note;
    RtMidiIn rt{chosenApi(), ClientName};
    ~RtIn() override
    {
        // Closing joins RtMidi's input thread, so nothing is delivered afterwards.
        rt.cancelCallback();
        rt.closePort();
    }
};

class RtMidiBackend : public MidiBackend {
    template <typename Rt>
    static std::vector<MidiPortCaps> list(bool outputs)
    {
        std::vector<MidiPortCaps> ports;
        // With no sequencer device the list is empty and no RtMidi object is built.
        if (!midiSystemPresent())
            return ports;
        try {
            ErrorNote note;
            // A throwaway client used only to count and name the ports; it goes away when the list
            // is built.
            Rt probe(chosenApi(), ClientName);
            probe.setErrorCallback(&ErrorNote::callback, &note);
            snd_seq_t* seq = nullptr;
            // Only ALSA outputs are asked for their port type, so inputs and JACK ports are always
            // reported as plain ports.
            const bool alsa = outputs && chosenApi() == RtMidi::LINUX_ALSA;
            if (alsa && snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
                seq = nullptr;
            for (auto& name : portNames(probe)) {
                MidiPortCaps caps;
                caps.productName = name;
                caps.technology = alsa ? alsaTechnology(seq, name) : MidiTechPort;
                ports.push_back(caps);
            }
            if (seq)
                snd_seq_close(seq);
        } catch (const RtMidiError&) {
            // No MIDI system here: no ports, and no error.
        }
        return ports;
    }

public:
    std::vector<MidiPortCaps> outputs() override { return list<RtMidiOut>(true); }
    std::vector<MidiPortCaps> inputs() override { return list<RtMidiIn>(false); }

    MidiResult openOutput(const MidiPortCaps& port, std::unique_ptr<MidiOutConnection>& out) override
    {
        try {
            auto c = std::make_unique<RtOut>();
            // Set before opening, so a failure while opening is noted instead of thrown.
            c->rt.setErrorCallback(&ErrorNote::callback, &c->note);
            // No matching name, or an open that raised an error, leaves out untouched.
            if (!openByName(c->rt, port.productName, c->note))
                return MidiErrBadDeviceId;
            out = std::move(c);
            return MidiNoError;
        } catch (const RtMidiError&) {
            // Reached when RtMidi throws, for example from the constructor before the error
            // callback is set.
            return MidiErrNoDriver;
        }
    }

    MidiResult openInput(const MidiPortCaps& port, MidiInSink* sink, std::unique_ptr<MidiInConnection>& out) override
    {
        try {
            auto c = std::make_unique<RtIn>();
            c->rt.setErrorCallback(&ErrorNote::callback, &c->note);
            // SysEx, timing and active-sensing messages are all passed to the sink instead of
            // being filtered out.
            c->rt.ignoreTypes(false, false, false);
            // Installed before the port opens, so the first message after opening already reaches
            // the sink.
            c->rt.setCallback(&delivered, sink);
            if (!openByName(c->rt, port.productName, c->note))
                return MidiErrBadDeviceId;
            out = std::move(c);
            return MidiNoError;
        } catch (const RtMidiError&) {
            return MidiErrNoDriver;
        }
    }
};

} // namespace

std::shared_ptr<MidiBackend> CreateRtMidiBackend()
{
    // Holds no state of its own: each call returns a separate backend.
    return std::make_shared<RtMidiBackend>();
}

} // namespace pulvex

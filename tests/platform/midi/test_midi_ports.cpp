/*
 * Exercises the MIDI port layer in three ways: the built-in synthesizer rendering events into a
 * WAV file, its place as the last output port, and an RtMidi backend on a machine with no MIDI
 * system. readWav parses the rendered file so the tests can check its format, length and loudness.
 * The port list is rebuilt by SetMidiBackends, so each test sets or clears PULVEX_MIDI_SYNTH or
 * PULVEX_MIDI_API before that call. The synth test rebuilds the default list at its end.
 */
#include "common/Requirements.h"
#include "platform/midi/FluidSynthBackend.h"
#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace pulvex;

namespace {

// The format fields stay zero and samples stays empty when the file is not RIFF/WAVE or lacks the
// chunk.
struct Wav {
    int channels = 0, bits = 0, rate = 0;
    std::vector<std::int16_t> samples;
};

// Reads a PCM WAV file's format and 16-bit samples; empty when it is none.
Wav readWav(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file into memory; a missing file gives an empty buffer, which the size check
    // below turns into an empty Wav.
    std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
    Wav w;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return w;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, b.data() + at, 2);
        return v;
    };
    // Walks the chunks after the 12-byte RIFF header. Each chunk has a 4-byte id, a 4-byte payload
    // size, the payload, and a pad byte when the size is odd; a 17-byte chunk advances 8 + 17 + 1
    // = 26.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = u32(at + 4);
        if (!std::memcmp(b.data() + at, "fmt ", 4)) {
            // Channels, sample rate and bits per sample sit 2, 4 and 14 bytes into the fmt
            // payload, which is 10, 12 and 22 past the chunk id.
            w.channels = u16(at + 10);
            w.rate = int(u32(at + 12));
            w.bits = u16(at + 22);
        } else if (!std::memcmp(b.data() + at, "data", 4)) {
            // The data size is clamped to the bytes actually present, so a truncated file yields
            // only the samples it holds.
            const std::size_t n = std::min<std::size_t>(size, b.size() - at - 8) / 2;
            w.samples.resize(n);
            std::memcpy(w.samples.data(), b.data() + at + 8, n * 2);
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

bool soundFontInstalled()
{
    return std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2");
}

} // namespace

TEST(BuiltInSynth, RendersNotesIntoAWavOfTheRightLength)
{
    PULVEX_REQUIRE(soundFontInstalled(), "timgm6mb-soundfont is not installed");
    const auto path = (std::filesystem::temp_directory_path() / "pulvex_synth_test.wav").string();
    // Each event pairs a time in seconds with a packed short message; the last event is at 1.0 s,
    // inside the 1.5 s rendered below.
    const std::vector<std::pair<double, std::uint32_t>> song = {
        {0.0, 0x0000C0}, {0.0, 0x643C90}, {0.5, 0x003C80}, {0.5, 0x644090}, {1.0, 0x004080}};
    // An empty event list rendered for 0.5 s must come out as near silence, with every sample
    // within ±2.
    ASSERT_TRUE(RenderMidiToWav({}, 0.5, path, 44100));
    const Wav silence = readWav(path);
    ASSERT_FALSE(silence.samples.empty());
    for (std::int16_t s : silence.samples)
        ASSERT_LE(std::abs(int(s)), 2) << "more than dither";
    ASSERT_TRUE(RenderMidiToWav(song, 1.5, path, 44100));
    const Wav w = readWav(path);
    std::filesystem::remove(path);
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.bits, 16);
    ASSERT_EQ(w.rate, 44100);
    // Samples interleave two channels, so a frame is two samples: 1.5 s at 44100 Hz is 66150
    // frames, and the render may overrun by up to 63 frames.
    const std::size_t frames = w.samples.size() / 2;
    EXPECT_GE(frames, 66150u);
    EXPECT_LT(frames, 66150u + 64u) << "at most one period more";
    int loudest = 0;
    // Scans the first 44100 × 2 samples, which is the first second, where the notes start.
    for (std::size_t i = 0; i < 44100 * 2; ++i)
        loudest = std::max(loudest, std::abs(int(w.samples[i])));
    EXPECT_GT(loudest, 300) << "the notes were not heard";
}

TEST(BuiltInSynth, IsTheLastPortAndPlaysWithoutSoundOutput)
{
    ::unsetenv("PULVEX_MIDI_SYNTH");
    // Rebuilds the list with no external backends after clearing the variable; at least one port
    // must remain, and the last one must be the built-in synth.
    SetMidiBackends({});
    const int n = MidiOutCount();
    ASSERT_GE(n, 1);
    MidiPortCaps caps;
    ASSERT_EQ(MidiOutCaps(n - 1, caps), MidiNoError);
    EXPECT_EQ(caps.productName, BuiltInSynthName);
    EXPECT_EQ(caps.technology, MidiTechSynth);

    MidiHandle port = 0, mapper = 0;
    ASSERT_EQ(MidiOutOpen(port, n - 1, nullptr, nullptr), MidiNoError);
    ASSERT_EQ(MidiOutOpen(mapper, MidiMapperId, nullptr, nullptr), MidiNoError);
    EXPECT_EQ(MidiOutShort(port, 0x643C90), MidiNoError);
    EXPECT_EQ(MidiOutShort(mapper, 0x003C80), MidiNoError);
    std::uint8_t gmReset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MidiLongBuffer b;
    b.data = gmReset;
    b.bufferLength = sizeof gmReset;
    // A long message is refused until MidiOutPrepare has run on its buffer; once sent, the buffer
    // carries the done flag.
    EXPECT_EQ(MidiOutLong(port, &b), MidiErrUnprepared);
    ASSERT_EQ(MidiOutPrepare(port, &b), MidiNoError);
    EXPECT_EQ(MidiOutLong(port, &b), MidiNoError);
    EXPECT_TRUE(b.flags & MidiBufDone);
    EXPECT_EQ(MidiOutSetVolume(n - 1, 0xFFFFFFFF), MidiErrNotSupported);
    EXPECT_EQ(MidiOutClose(port), MidiNoError);
    EXPECT_EQ(MidiOutClose(mapper), MidiNoError);

    ::setenv("PULVEX_MIDI_SYNTH", "off", 1);
    SetMidiBackends({});
    EXPECT_EQ(MidiOutCount(), n - 1);
    ::unsetenv("PULVEX_MIDI_SYNTH");
    SetMidiBackends({});
}

TEST(RtMidiPorts, NoMidiSystemMeansNoPortsAndNoError)
{
    // Skipped where an ALSA sequencer device exists, since ports would then be listed.
    if (std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    ::unsetenv("PULVEX_MIDI_API");
    auto rt = MakeRtMidiBackend();
    EXPECT_TRUE(rt->outputs().empty());
    EXPECT_TRUE(rt->inputs().empty());
    SetMidiBackends({rt});
    EXPECT_EQ(MidiOutCount(), 0);
    EXPECT_EQ(MidiInCount(), 0);
    // Starts from a non-zero handle to show that a failed open resets it to 0.
    MidiHandle h = 7;
    EXPECT_EQ(MidiOutOpen(h, 0, nullptr, nullptr), MidiErrBadDeviceId);
    EXPECT_EQ(h, 0u);
    // With no ports the mapper has nothing to open, yet its caps still answer with the name below.
    EXPECT_EQ(MidiOutOpen(h, MidiMapperId, nullptr, nullptr), MidiErrNoDriver);
    MidiPortCaps caps;
    EXPECT_EQ(MidiOutCaps(MidiMapperId, caps), MidiNoError);
    EXPECT_EQ(caps.productName, "MIDI Mapper");
}

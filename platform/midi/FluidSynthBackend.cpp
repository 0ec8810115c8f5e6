#include "platform/midi/FluidSynthBackend.h"

#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiDevices.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cmath>
#include <filesystem>
#include <mutex>

namespace pulvex {
namespace {

constexpr const char* SoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"};

void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}

// A machine without sound hardware is normal here: the synthesizer plays silently.
void quietLogs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(&alsaQuiet);
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

// One synthesizer with its soundfont; the audio output is optional.
class Synth {
public:
    explicit Synth(int sampleRate = 44100)
    {
        quietLogs();
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
        synth_ = new_fluid_synth(settings_);
        for (const char* sf : SoundFonts) {
            std::error_code ec;
            if (std::filesystem::exists(sf, ec) && fluid_synth_sfload(synth_, sf, 1) != FLUID_FAILED)
                break;
        }
    }
    ~Synth()
    {
        if (driver_)
            delete_fluid_audio_driver(driver_);
        if (renderer_)
            delete_fluid_file_renderer(renderer_);
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // PulseAudio (PipeWire serves it too), else ALSA, never JACK; without any
    // the synthesizer still takes every message and stays silent.
    void openAudio()
    {
        for (const char* name : {"pulseaudio", "alsa"}) {
            fluid_settings_setstr(settings_, "audio.driver", name);
            driver_ = new_fluid_audio_driver(settings_, synth_);
            if (driver_)
                return;
        }
    }

    bool openFile(const std::string& path)
    {
        fluid_settings_setstr(settings_, "audio.file.name", path.c_str());
        fluid_settings_setstr(settings_, "audio.file.type", "wav");
        renderer_ = new_fluid_file_renderer(synth_);
        return renderer_ != nullptr;
    }

    int periodSize() const
    {
        int n = 64;
        fluid_settings_getint(settings_, "audio.period-size", &n);
        return n;
    }

    bool renderBlock() { return renderer_ && fluid_file_renderer_process_block(renderer_) == FLUID_OK; }

    int shortMessage(std::uint32_t m)
    {
        const int status = m & 0xFF, d1 = (m >> 8) & 0x7F, d2 = (m >> 16) & 0x7F;
        const int ch = status & 0x0F;
        switch (status & 0xF0) {
        case 0x80: return fluid_synth_noteoff(synth_, ch, d1);
        case 0x90: return d2 == 0 ? fluid_synth_noteoff(synth_, ch, d1) : fluid_synth_noteon(synth_, ch, d1, d2);
        case 0xA0: return fluid_synth_key_pressure(synth_, ch, d1, d2);
        case 0xB0: return fluid_synth_cc(synth_, ch, d1, d2);
        case 0xC0: return fluid_synth_program_change(synth_, ch, d1);
        case 0xD0: return fluid_synth_channel_pressure(synth_, ch, d1);
        case 0xE0: return fluid_synth_pitch_bend(synth_, ch, d1 | (d2 << 7));
        case 0xF0:
            if (status == 0xFF)
                return fluid_synth_system_reset(synth_);
            return FLUID_OK; // clock, start, stop and the like mean nothing to a synthesizer
        }
        return FLUID_OK;
    }

    void sysex(const std::uint8_t* data, std::size_t length)
    {
        // FluidSynth wants the bytes between F0 and F7.
        if (length >= 2 && data[0] == 0xF0) {
            const std::size_t n = data[length - 1] == 0xF7 ? length - 2 : length - 1;
            fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data + 1), static_cast<int>(n), nullptr, nullptr,
                              nullptr, 0);
        }
    }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    fluid_file_renderer_t* renderer_ = nullptr;
};

class SynthOut : public MidiOutConnection {
public:
    explicit SynthOut(std::shared_ptr<Synth> s) : synth_(std::move(s)) {}
    MidiResult sendShort(std::uint32_t m) override
    {
        // A note the soundfont lacks is no fault of the sender.
        synth_->shortMessage(m);
        return MidiNoError;
    }
    MidiResult sendLong(const std::uint8_t* data, std::size_t length) override
    {
        synth_->sysex(data, length);
        return MidiNoError;
    }

private:
    std::shared_ptr<Synth> synth_;
};

class FluidSynthBackend : public MidiBackend {
public:
    std::vector<MidiPortCaps> outputs() override
    {
        MidiPortCaps caps;
        caps.productName = BuiltInSynthName;
        caps.technology = MidiTechSynth;
        return {caps};
    }
    std::vector<MidiPortCaps> inputs() override { return {}; }

    MidiResult openOutput(const MidiPortCaps&, std::unique_ptr<MidiOutConnection>& out) override
    {
        // The mapper and the port itself share one synthesizer (and one sound output).
        std::lock_guard lock(mutex_);
        auto synth = shared_.lock();
        if (!synth) {
            synth = std::make_shared<Synth>();
            synth->openAudio();
            shared_ = synth;
        }
        out = std::make_unique<SynthOut>(synth);
        return MidiNoError;
    }
    MidiResult openInput(const MidiPortCaps&, MidiInSink*, std::unique_ptr<MidiInConnection>&) override
    {
        return MidiErrBadDeviceId;
    }

private:
    std::mutex mutex_;
    std::weak_ptr<Synth> shared_;
};

} // namespace

std::shared_ptr<MidiBackend> CreateFluidSynthBackend()
{
    return std::make_shared<FluidSynthBackend>();
}

bool RenderMidiToWavNow(const std::vector<std::pair<double, std::uint32_t>>& messages,
                        double seconds, const std::string& path, int sampleRate)
{
    Synth synth(sampleRate);
    if (!synth.openFile(path))
        return false;
    const int period = synth.periodSize();
    const long long frames = std::llround(seconds * sampleRate);
    std::size_t next = 0;
    for (long long done = 0; done < frames; done += period) {
        while (next < messages.size() && std::llround(messages[next].first * sampleRate) <= done)
            synth.shortMessage(messages[next++].second);
        if (!synth.renderBlock())
            return false;
    }
    return true;
}

} // namespace pulvex

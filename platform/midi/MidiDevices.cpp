#include "platform/midi/MidiDevices.h"

#include "platform/midi/FluidSynthBackend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace pulvex {

namespace {
// Beside the program first (its folder as laid out), then where the build put it.
const TMidiDevices* LoadMidiDevices()
{
    std::string beside;
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        beside.assign(self, std::size_t(n));
        beside = beside.substr(0, beside.rfind('/') + 1) + PULVEX_MIDI_DEVICES_NAME;
    }
    for (const std::string& path : {beside, std::string(PULVEX_MIDI_DEVICES_BUILT)}) {
        if (path.empty())
            continue;
        // Kept for the program's whole run: its threads and callbacks may outlive any user.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const TMidiDevices* (*)();
            if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "PulvexMidiDevices")))
                return entry();
        }
    }
    return nullptr;
}
} // namespace

const TMidiDevices* MidiDevices()
{
    static const TMidiDevices* devices = LoadMidiDevices();
    return devices;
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

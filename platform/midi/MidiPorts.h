#pragma once
// Our MIDI port layer: what the MIDI engine's devices need of a MIDI system,
// shaped like the classic multimedia MIDI service the engine was written for.
// Ports are numbered in a snapshot taken per direction; handles are opaque
// numbers that the layer looks up, so a null, closed or stale handle fails with
// MidiErrInvalidHandle instead of touching freed memory. Plain C++, no Qt.
#include "platform/midi/MidiTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pulvex {

using MidiHandle = std::uint64_t; // 0 is the null handle

// Output id of the mapper, which opens the preferred synthesizer.
inline constexpr int MidiMapperId = -1;

// A long (system-exclusive) buffer: the caller owns it and the bytes it points
// at; the layer only borrows it between queuing and its "done" notice.
struct MidiLongBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    void* user = nullptr;
    std::uint32_t flags = 0;
};
enum : std::uint32_t { MidiBufDone = 1, MidiBufPrepared = 2, MidiBufInQueue = 4 };

// What a callback is told. InLongData and OutDone carry the buffer in param1.
enum class MidiNotice { InData, InLongData, InLongError, OutDone };

// Called on the backend's thread (OutDone on the sending thread); param2 is the
// time stamp of input in milliseconds since the input started.
using MidiCallback = void (*)(MidiHandle handle, MidiNotice notice, void* instance,
                              std::uintptr_t param1, std::uintptr_t param2);

// Output side.
// The count takes a fresh snapshot of a direction's ports while none of them is
// open, so ids stay what they were while ports are in use (opening a JACK or
// ALSA input adds a port of its own to the machine's list).
int MidiOutCount();
MidiResult MidiOutCaps(int id, MidiPortCaps& caps);
MidiResult MidiOutOpen(MidiHandle& handle, int id, MidiCallback callback, void* instance);
MidiResult MidiOutClose(MidiHandle handle);
MidiResult MidiOutShort(MidiHandle handle, std::uint32_t message);
MidiResult MidiOutPrepare(MidiHandle handle, MidiLongBuffer* buffer);
MidiResult MidiOutUnprepare(MidiHandle handle, MidiLongBuffer* buffer);
MidiResult MidiOutLong(MidiHandle handle, MidiLongBuffer* buffer);
MidiResult MidiOutSetVolume(int id, std::uint32_t volume);
std::string MidiOutErrorText(MidiResult code);

// Input side.
int MidiInCount();
MidiResult MidiInCaps(int id, MidiPortCaps& caps);
MidiResult MidiInOpen(MidiHandle& handle, int id, MidiCallback callback, void* instance);
MidiResult MidiInClose(MidiHandle handle);
MidiResult MidiInPrepare(MidiHandle handle, MidiLongBuffer* buffer);
MidiResult MidiInUnprepare(MidiHandle handle, MidiLongBuffer* buffer);
MidiResult MidiInAddBuffer(MidiHandle handle, MidiLongBuffer* buffer);
MidiResult MidiInStart(MidiHandle handle);
MidiResult MidiInStop(MidiHandle handle);
MidiResult MidiInReset(MidiHandle handle);
std::string MidiInErrorText(MidiResult code);

class MidiBackend;
// Replaces the backends the layer reads ports from (tests install the in-memory
// one). Null restores the default: RtMidi, then the built-in synthesizer.
void SetMidiBackends(std::vector<std::shared_ptr<MidiBackend>> backends);
// Number of handles open right now, for tests that look for leaks.
int MidiOpenHandleCount();

} // namespace pulvex

/*
 * Implements the port layer over a list of backends. One Layer instance holds the backends, a
 * snapshot of ports per direction and the maps from handle to open port, all behind its mutex.
 * Port ids are positions in a snapshot, and handles are numbers from a counter. Opening copies the
 * chosen port out of the snapshot, calls the backend without the layer lock, then registers the
 * port under a fresh handle. Input arrives through InPort acting as the backend's sink, held back
 * until started and filling the caller's queued buffers for long messages.
 */
#include "platform/midi/MidiPorts.h"

#include "platform/midi/MidiBackend.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace pulvex {
namespace {

using Clock = std::chrono::steady_clock;

// Pairs each listed port with the backend that listed it, so an open goes to that backend. Opens
// copy it, so a later snapshot cannot change a port mid-open.
struct PortRef {
    std::shared_ptr<MidiBackend> backend;
    MidiPortCaps caps;
};

// Shared so that a send which has already found it keeps it alive while MidiOutClose removes it
// from the map. Once closed is set under sendMutex, sends answer MidiErrInvalidHandle.
class OutPort {
public:
    MidiHandle handle = 0;
    std::unique_ptr<MidiOutConnection> conn;
    MidiCallback callback = nullptr;
    void* instance = nullptr;
    // Serialises sends: the heart song and the player may both send to one port.
    std::mutex sendMutex;
    bool closed = false;
};

// Passed to the backend as the sink of its input connection. Started, closed and the buffer queue
// are read and changed only under mutex.
class InPort : public MidiInSink {
public:
    MidiHandle handle = 0;
    std::unique_ptr<MidiInConnection> conn;
    MidiCallback callback = nullptr;
    void* instance = nullptr;
    // Held while a notice is delivered, so once Close has taken it no callback runs.
    std::mutex mutex;
    std::deque<MidiLongBuffer*> queue;
    bool started = false;
    bool closed = false;
    Clock::time_point startTime;

    // Milliseconds since MidiInStart set startTime: a message arriving 1.5 s after start is
    // stamped 1500.
    std::uintptr_t stamp() const
    {
        return static_cast<std::uintptr_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startTime)
                .count());
    }

    // Input is dropped while stopped, after close, or when no callback was given.
    void shortMessage(std::uint32_t message) override
    {
        std::lock_guard lock(mutex);
        if (!started || closed || !callback)
            return;
        callback(handle, MidiNotice::InData, instance, message, stamp());
    }

    void longMessage(const std::uint8_t* data, std::size_t length) override
    {
        std::lock_guard lock(mutex);
        if (!started || closed || !callback)
            return;
        // A message longer than one buffer fills as many as it needs; without a
        // free buffer the rest is lost, as the driver would lose it.
        const std::uintptr_t time = stamp();
        std::size_t done = 0;
        // Fills the queued buffers in order, each with its own notice and the same time stamp. A
        // 10-byte message with two queued 4-byte buffers fills both with 4 bytes and loses the
        // last 2. The callback runs with mutex held, so it must not call the functions that lock
        // this port.
        while (done < length && !queue.empty()) {
            MidiLongBuffer* b = queue.front();
            queue.pop_front();
            const std::size_t n = std::min<std::size_t>(length - done, b->bufferLength);
            std::memcpy(b->data, data + done, n);
            b->bytesRecorded = static_cast<std::uint32_t>(n);
            // Clears InQueue and sets Done while keeping Prepared, so the buffer can be queued
            // again without a new prepare.
            b->flags = (b->flags & ~MidiBufInQueue) | MidiBufDone;
            done += n;
            callback(handle, MidiNotice::InLongData, instance, reinterpret_cast<std::uintptr_t>(b),
                     time);
        }
    }
};

// All fields are guarded by mutex. Backends are asked for their ports and caps while it is held,
// but opening runs without it.
struct Layer {
    std::mutex mutex;
    std::vector<std::shared_ptr<MidiBackend>> backends;
    bool configured = false;
    std::vector<PortRef> outs, ins;
    bool outsTaken = false, insTaken = false;
    std::map<MidiHandle, std::shared_ptr<OutPort>> openOuts;
    std::map<MidiHandle, std::shared_ptr<InPort>> openIns;
    MidiHandle next = 1;

    // Builds the default backends only on first use. SetMidiBackends with a non-empty list marks
    // configured, so the defaults are then never built.
    void configure()
    {
        if (configured)
            return;
        configured = true;
        backends = MakeDefaultMidiBackends();
    }

    // Ids follow backend order: with two RtMidi outputs and one synthesizer output, the
    // synthesizer is id 2. The caller must hold mutex.
    void snapshotOuts()
    {
        configure();
        outs.clear();
        for (auto& b : backends)
            for (auto& caps : b->outputs())
                outs.push_back({b, caps});
        outsTaken = true;
    }

    void snapshotIns()
    {
        configure();
        ins.clear();
        for (auto& b : backends)
            for (auto& caps : b->inputs())
                ins.push_back({b, caps});
        insTaken = true;
    }

    // The port an output id stands for; the mapper takes the first synthesizer.
    const PortRef* outPort(int id)
    {
        if (!outsTaken)
            snapshotOuts();
        // Picks the first port reporting MidiTechSynth, otherwise the first port; with no ports
        // the mapper resolves to nothing.
        if (id == MidiMapperId) {
            for (auto& p : outs)
                if (p.caps.technology == MidiTechSynth)
                    return &p;
            return outs.empty() ? nullptr : &outs.front();
        }
        if (id < 0 || id >= static_cast<int>(outs.size()))
            return nullptr;
        return &outs[static_cast<std::size_t>(id)];
    }

    // Takes the layer lock itself, so it must be called without it held.
    std::shared_ptr<OutPort> findOut(MidiHandle h)
    {
        std::lock_guard lock(mutex);
        auto it = openOuts.find(h);
        return it == openOuts.end() ? nullptr : it->second;
    }

    std::shared_ptr<InPort> findIn(MidiHandle h)
    {
        std::lock_guard lock(mutex);
        auto it = openIns.find(h);
        return it == openIns.end() ? nullptr : it->second;
    }
};

// A function-local static, built on first use and shared by every function below.
Layer& layer()
{
    static Layer l;
    return l;
}

// Codes not listed fall to the out-of-range text.
std::string errorText(MidiResult code)
{
    switch (code) {
    case MidiNoError:
        return "The specified command was carried out.";
    case MidiErrUnspecified:
        return "An unspecified error occurred in the MIDI system.";
    case MidiErrBadDeviceId:
        return "The device ID is out of range, or the port is no longer there.";
    case MidiErrNotEnabled:
        return "The MIDI driver failed to enable.";
    case MidiErrAllocated:
        return "The MIDI port is already in use.";
    case MidiErrInvalidHandle:
        return "The specified device handle is invalid.";
    case MidiErrNoDriver:
        return "No MIDI driver is installed.";
    case MidiErrNoMem:
        return "Not enough memory for the MIDI port.";
    case MidiErrNotSupported:
        return "The MIDI port does not support this function.";
    case MidiErrInvalidFlag:
        return "An invalid flag was passed to the MIDI system.";
    case MidiErrInvalidParam:
        return "An invalid parameter was passed to the MIDI system.";
    case MidiErrUnprepared:
        return "The MIDI buffer was not prepared.";
    case MidiErrStillPlaying:
        return "The MIDI buffer is still in the queue.";
    case MidiErrNotReady:
        return "The MIDI port is busy.";
    default:
        return "Specified error number is out of range";
    }
}

// Rejects a null buffer, or a non-zero length without data. A zero-length buffer with null data
// passes here, but MidiOutLong and MidiInAddBuffer later refuse it.
MidiResult prepare(MidiLongBuffer* b)
{
    if (!b || (!b->data && b->bufferLength > 0))
        return MidiErrInvalidParam;
    b->flags |= MidiBufPrepared;
    return MidiNoError;
}

// A buffer still queued for input cannot be unprepared; MidiInReset or its done notice clears
// InQueue first.
MidiResult unprepare(MidiLongBuffer* b)
{
    if (!b)
        return MidiErrInvalidParam;
    if (b->flags & MidiBufInQueue)
        return MidiErrStillPlaying;
    b->flags &= ~MidiBufPrepared;
    return MidiNoError;
}

} // namespace

// Takes a fresh snapshot whenever no output handle is open. While one is open, ids keep what they
// meant when it was opened.
int MidiOutCount()
{
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    if (!l.outsTaken || l.openOuts.empty())
        l.snapshotOuts();
    return static_cast<int>(l.outs.size());
}

MidiResult MidiOutCaps(int id, MidiPortCaps& caps)
{
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    // The mapper's caps are made up here without looking for a port, so they succeed even when the
    // mapper would open nothing.
    if (id == MidiMapperId) {
        caps = MidiPortCaps{};
        caps.productName = "MIDI Mapper";
        caps.technology = MidiTechMapper;
        return MidiNoError;
    }
    const PortRef* p = l.outPort(id);
    if (!p)
        return MidiErrBadDeviceId;
    // A backend may refuse the caps of a port it still lists.
    if (MidiResult r = p->backend->checkCaps(p->caps); r != MidiNoError)
        return r;
    caps = p->caps;
    return MidiNoError;
}

// The handle is 0 on every failure. An id that resolves to nothing answers MidiErrNoDriver for the
// mapper and MidiErrBadDeviceId otherwise.
MidiResult MidiOutOpen(MidiHandle& handle, int id, MidiCallback callback, void* instance)
{
    handle = 0;
    Layer& l = layer();
    PortRef port;
    {
        std::lock_guard lock(l.mutex);
        const PortRef* p = l.outPort(id);
        if (!p)
            return id == MidiMapperId ? MidiErrNoDriver : MidiErrBadDeviceId;
        port = *p;
    }
    auto out = std::make_shared<OutPort>();
    if (MidiResult r = port.backend->openOutput(port.caps, out->conn); r != MidiNoError)
        return r;
    out->callback = callback;
    out->instance = instance;
    std::lock_guard lock(l.mutex);
    // The counter starts at 1 and only grows, so 0 stays the null handle and a closed handle is
    // never reused.
    out->handle = l.next++;
    l.openOuts[out->handle] = out;
    handle = out->handle;
    return MidiNoError;
}

// Removes the handle first so new lookups fail. Taking sendMutex then waits for a send already in
// progress, and closed makes any send that found the port before its removal fail.
MidiResult MidiOutClose(MidiHandle handle)
{
    Layer& l = layer();
    std::shared_ptr<OutPort> out;
    {
        std::lock_guard lock(l.mutex);
        auto it = l.openOuts.find(handle);
        if (it == l.openOuts.end())
            return MidiErrInvalidHandle;
        out = it->second;
        l.openOuts.erase(it);
    }
    std::lock_guard send(out->sendMutex);
    out->closed = true;
    out->conn.reset();
    return MidiNoError;
}

MidiResult MidiOutShort(MidiHandle handle, std::uint32_t message)
{
    auto out = layer().findOut(handle);
    if (!out)
        return MidiErrInvalidHandle;
    // An invalid status byte is rejected before the send lock is taken.
    if (MidiShortLength(static_cast<std::uint8_t>(message)) == 0)
        return MidiErrInvalidParam;
    std::lock_guard send(out->sendMutex);
    if (out->closed)
        return MidiErrInvalidHandle;
    return out->conn->sendShort(message);
}

MidiResult MidiOutPrepare(MidiHandle handle, MidiLongBuffer* buffer)
{
    if (!layer().findOut(handle))
        return MidiErrInvalidHandle;
    return prepare(buffer);
}

MidiResult MidiOutUnprepare(MidiHandle handle, MidiLongBuffer* buffer)
{
    if (!layer().findOut(handle))
        return MidiErrInvalidHandle;
    return unprepare(buffer);
}

// Sends the whole bufferLength. Done is cleared during the send and set only on success. OutDone
// is then delivered on this thread after the lock is released, with param2 0.
MidiResult MidiOutLong(MidiHandle handle, MidiLongBuffer* buffer)
{
    auto out = layer().findOut(handle);
    if (!out)
        return MidiErrInvalidHandle;
    if (!buffer || buffer->bufferLength == 0)
        return MidiErrInvalidParam;
    if (!(buffer->flags & MidiBufPrepared))
        return MidiErrUnprepared;
    MidiResult r;
    {
        std::lock_guard send(out->sendMutex);
        if (out->closed)
            return MidiErrInvalidHandle;
        buffer->flags &= ~MidiBufDone;
        r = out->conn->sendLong(buffer->data, buffer->bufferLength);
    }
    if (r != MidiNoError)
        return r;
    buffer->flags |= MidiBufDone;
    if (out->callback)
        out->callback(handle, MidiNotice::OutDone, out->instance,
                      reinterpret_cast<std::uintptr_t>(buffer), 0);
    return MidiNoError;
}

// Goes by port id, not handle, so no open is needed. A backend without volume control answers
// MidiErrNotSupported.
MidiResult MidiOutSetVolume(int id, std::uint32_t volume)
{
    Layer& l = layer();
    PortRef port;
    {
        std::lock_guard lock(l.mutex);
        const PortRef* p = l.outPort(id);
        if (!p)
            return MidiErrBadDeviceId;
        port = *p;
    }
    return port.backend->setVolume(port.caps, volume);
}

std::string MidiOutErrorText(MidiResult code)
{
    return errorText(code);
}
std::string MidiInErrorText(MidiResult code)
{
    return errorText(code);
}

// Same snapshot rule as MidiOutCount, for inputs and open input handles.
int MidiInCount()
{
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    if (!l.insTaken || l.openIns.empty())
        l.snapshotIns();
    return static_cast<int>(l.ins.size());
}

// There is no mapper id for inputs. A snapshot is taken only if none exists yet, unlike
// MidiInCount.
MidiResult MidiInCaps(int id, MidiPortCaps& caps)
{
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    if (!l.insTaken)
        l.snapshotIns();
    if (id < 0 || id >= static_cast<int>(l.ins.size()))
        return MidiErrBadDeviceId;
    const PortRef& p = l.ins[static_cast<std::size_t>(id)];
    if (MidiResult r = p.backend->checkCaps(p.caps); r != MidiNoError)
        return r;
    caps = p.caps;
    return MidiNoError;
}

// The callback and handle are set before the backend opens, since input may reach the sink at
// once; started stays false until MidiInStart. A failed open still uses up a handle number.
MidiResult MidiInOpen(MidiHandle& handle, int id, MidiCallback callback, void* instance)
{
    handle = 0;
    Layer& l = layer();
    PortRef port;
    {
        std::lock_guard lock(l.mutex);
        if (!l.insTaken)
            l.snapshotIns();
        if (id < 0 || id >= static_cast<int>(l.ins.size()))
            return MidiErrBadDeviceId;
        port = l.ins[static_cast<std::size_t>(id)];
    }
    auto in = std::make_shared<InPort>();
    in->callback = callback;
    in->instance = instance;
    {
        std::lock_guard lock(l.mutex);
        in->handle = l.next++;
    }
    if (MidiResult r = port.backend->openInput(port.caps, in.get(), in->conn); r != MidiNoError)
        return r;
    std::lock_guard lock(l.mutex);
    l.openIns[in->handle] = in;
    handle = in->handle;
    return MidiNoError;
}

// Answers MidiErrStillPlaying while buffers are queued, so a caller resets first. Closed is set
// under the port's mutex, so a delivery in progress finishes and later ones return without calling
// back.
MidiResult MidiInClose(MidiHandle handle)
{
    Layer& l = layer();
    std::shared_ptr<InPort> in;
    {
        std::lock_guard lock(l.mutex);
        auto it = l.openIns.find(handle);
        if (it == l.openIns.end())
            return MidiErrInvalidHandle;
        in = it->second;
        std::lock_guard inLock(in->mutex);
        if (!in->queue.empty())
            return MidiErrStillPlaying;
        in->closed = true;
        l.openIns.erase(it);
    }
    // Not under the port's lock: the backend's thread may be waiting for it.
    in->conn.reset();
    return MidiNoError;
}

MidiResult MidiInPrepare(MidiHandle handle, MidiLongBuffer* buffer)
{
    if (!layer().findIn(handle))
        return MidiErrInvalidHandle;
    return prepare(buffer);
}

MidiResult MidiInUnprepare(MidiHandle handle, MidiLongBuffer* buffer)
{
    if (!layer().findIn(handle))
        return MidiErrInvalidHandle;
    return unprepare(buffer);
}

// The backend may refuse the buffer before it is touched. Unlike prepare, null data is refused
// here. Queuing sets InQueue, clears Done and empties bytesRecorded.
MidiResult MidiInAddBuffer(MidiHandle handle, MidiLongBuffer* buffer)
{
    auto in = layer().findIn(handle);
    if (!in)
        return MidiErrInvalidHandle;
    if (!buffer || !buffer->data || buffer->bufferLength == 0)
        return MidiErrInvalidParam;
    if (!(buffer->flags & MidiBufPrepared))
        return MidiErrUnprepared;
    if (MidiResult r = in->conn->bufferQueued(buffer->bufferLength); r != MidiNoError)
        return r;
    std::lock_guard lock(in->mutex);
    buffer->flags = (buffer->flags & ~MidiBufDone) | MidiBufInQueue;
    buffer->bytesRecorded = 0;
    in->queue.push_back(buffer);
    return MidiNoError;
}

// A repeated start keeps the first start time; after MidiInStop, the next start restarts the
// clock.
MidiResult MidiInStart(MidiHandle handle)
{
    auto in = layer().findIn(handle);
    if (!in)
        return MidiErrInvalidHandle;
    std::lock_guard lock(in->mutex);
    if (!in->started) {
        in->started = true;
        in->startTime = Clock::now();
    }
    return MidiNoError;
}

// The queued buffers stay queued and are filled again after the next start.
MidiResult MidiInStop(MidiHandle handle)
{
    auto in = layer().findIn(handle);
    if (!in)
        return MidiErrInvalidHandle;
    std::lock_guard lock(in->mutex);
    in->started = false;
    return MidiNoError;
}

// Also stops input, and by emptying the queue lets MidiInClose succeed.
MidiResult MidiInReset(MidiHandle handle)
{
    auto in = layer().findIn(handle);
    if (!in)
        return MidiErrInvalidHandle;
    // The queued buffers come back marked done and empty, without notices: the
    // only caller is closing and frees them next.
    std::lock_guard lock(in->mutex);
    in->started = false;
    for (MidiLongBuffer* b : in->queue) {
        b->flags = (b->flags & ~MidiBufInQueue) | MidiBufDone;
        b->bytesRecorded = 0;
    }
    in->queue.clear();
    return MidiNoError;
}

// An empty list leaves configured false, so the next use builds the defaults. Snapshots are
// dropped so ids are renumbered, while open handles stay open.
void SetMidiBackends(std::vector<std::shared_ptr<MidiBackend>> backends)
{
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    l.backends = std::move(backends);
    l.configured = !l.backends.empty();
    l.outs.clear();
    l.ins.clear();
    l.outsTaken = l.insTaken = false;
}

// Counts open outputs and inputs together.
int MidiOpenHandleCount()
{
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    return static_cast<int>(l.openOuts.size() + l.openIns.size());
}

} // namespace pulvex

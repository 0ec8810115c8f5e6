/*
 * Keeps MIDI ports in memory and looks each one up by product name. Opening a port returns a
 * connection that reports back into the backend. An output connection turns each send into bytes
 * and passes them to record, which applies the port's configured failure or else appends them to
 * that port's log. An input connection registers its sink under the port name, where injectShort
 * and injectLong find it, and removes it when destroyed. One recursive mutex guards every list and
 * map.
 */
#include "platform/midi/MemoryMidiBackend.h"

namespace pulvex {
namespace {

// Holds a raw pointer to the backend, so the backend must outlive every connection it opened; the
// destructor calls back into it to drop the open count.
class MemoryOut : public MidiOutConnection {
public:
    MemoryOut(MemoryMidiBackend* b, std::string name) : backend_(b), name_(std::move(name)) {}
    ~MemoryOut() override { backend_->closed(name_, false, nullptr); }
    MidiResult sendShort(std::uint32_t m) override
    {
        std::vector<std::uint8_t> bytes;
        // Unpacks the message low byte first, as many bytes as MidiShortLength gives for the
        // status byte: if that is 3 for 0x90, 0x00403C90 is recorded as 0x90, 0x3C, 0x40. A length
        // of 0 records an empty message.
        for (std::size_t i = 0; i < MidiShortLength(static_cast<std::uint8_t>(m)); ++i)
            bytes.push_back(static_cast<std::uint8_t>(m >> (8 * i)));
        return backend_->record(name_, std::move(bytes));
    }
    // The bytes are copied into the log at once, so the caller may reuse its buffer as soon as
    // this returns.
    MidiResult sendLong(const std::uint8_t* data, std::size_t length) override
    {
        return backend_->record(name_, std::vector<std::uint8_t>(data, data + length));
    }

private:
    MemoryMidiBackend* backend_;
    std::string name_;
};

// Its sink is registered by openInput, and its destructor removes that registration, so no
// injection reaches the sink afterwards.
class MemoryIn : public MidiInConnection {
public:
    MemoryIn(MemoryMidiBackend* b, std::string name, MidiInSink* sink) : backend_(b), name_(std::move(name)), sink_(sink) {}
    ~MemoryIn() override { backend_->closed(name_, true, sink_); }
    // Answers with the input port's configured bufferResult and ignores the size.
    MidiResult bufferQueued(std::uint32_t) override { return backend_->bufferResult(name_); }

private:
    MemoryMidiBackend* backend_;
    std::string name_;
    MidiInSink* sink_;
};

} // namespace

void MemoryMidiBackend::addOutput(const MemoryMidiPort& port)
{
    std::lock_guard lock(mutex_);
    outs_.push_back(port);
}

void MemoryMidiBackend::addInput(const MemoryMidiPort& port)
{
    std::lock_guard lock(mutex_);
    ins_.push_back(port);
}

void MemoryMidiBackend::clearPorts()
{
    std::lock_guard lock(mutex_);
    outs_.clear();
    ins_.clear();
}

// Every output and input of that name is overwritten, caps included, so a port can be renamed this
// way; open connections keep recording under the old name.
void MemoryMidiBackend::setPort(const std::string& name, const MemoryMidiPort& port)
{
    std::lock_guard lock(mutex_);
    for (auto& p : outs_)
        if (p.caps.productName == name)
            p = port;
    for (auto& p : ins_)
        if (p.caps.productName == name)
            p = port;
}

// Returns a copy, so a test can read the log while other threads go on sending; an unknown port
// gives an empty list.
std::vector<std::vector<std::uint8_t>> MemoryMidiBackend::sent(const std::string& port) const
{
    std::lock_guard lock(mutex_);
    auto it = sent_.find(port);
    return it == sent_.end() ? std::vector<std::vector<std::uint8_t>>{} : it->second;
}

void MemoryMidiBackend::clearSent()
{
    std::lock_guard lock(mutex_);
    sent_.clear();
}

// Counts the open output connections plus one if an input is open: two outputs and an input on the
// same name give 3.
int MemoryMidiBackend::openCount(const std::string& port) const
{
    std::lock_guard lock(mutex_);
    auto it = openOuts_.find(port);
    int n = it == openOuts_.end() ? 0 : it->second;
    return n + (sinks_.count(port) ? 1 : 0);
}

// The sink runs with mutex_ held. Because the mutex is recursive, a sink that calls back into this
// backend on the same thread does not block.
bool MemoryMidiBackend::injectShort(const std::string& port, std::uint32_t message)
{
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(port);
    if (it == sinks_.end())
        return false;
    it->second->shortMessage(message);
    return true;
}

bool MemoryMidiBackend::injectLong(const std::string& port, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(port);
    if (it == sinks_.end())
        return false;
    it->second->longMessage(bytes.data(), bytes.size());
    return true;
}

const MemoryMidiPort* MemoryMidiBackend::find(const std::vector<MemoryMidiPort>& ports, const std::string& name) const
{
    for (auto& p : ports)
        if (p.caps.productName == name)
            return &p;
    return nullptr;
}

std::vector<MidiPortCaps> MemoryMidiBackend::outputs()
{
    std::lock_guard lock(mutex_);
    std::vector<MidiPortCaps> r;
    for (auto& p : outs_)
        r.push_back(p.caps);
    return r;
}

std::vector<MidiPortCaps> MemoryMidiBackend::inputs()
{
    std::lock_guard lock(mutex_);
    std::vector<MidiPortCaps> r;
    for (auto& p : ins_)
        r.push_back(p.caps);
    return r;
}

// Outputs are searched before inputs when both share a name. A name in neither list answers
// MidiNoError.
MidiResult MemoryMidiBackend::checkCaps(const MidiPortCaps& port)
{
    std::lock_guard lock(mutex_);
    const MemoryMidiPort* p = find(outs_, port.productName);
    if (!p)
        p = find(ins_, port.productName);
    return p ? p->capsResult : MidiResult(MidiNoError);
}

// A refused open returns before counting, so openCount is unchanged. Several outputs on one port
// may be open at once.
MidiResult MemoryMidiBackend::openOutput(const MidiPortCaps& port, std::unique_ptr<MidiOutConnection>& out)
{
    std::lock_guard lock(mutex_);
    const MemoryMidiPort* p = find(outs_, port.productName);
    if (!p)
        return MidiErrBadDeviceId;
    if (p->openResult != MidiNoError)
        return p->openResult;
    ++openOuts_[port.productName];
    out = std::make_unique<MemoryOut>(this, port.productName);
    return MidiNoError;
}

// Only one input per port can be open; a second open answers MidiErrAllocated until the first
// connection is destroyed.
MidiResult MemoryMidiBackend::openInput(const MidiPortCaps& port, MidiInSink* sink, std::unique_ptr<MidiInConnection>& out)
{
    std::lock_guard lock(mutex_);
    const MemoryMidiPort* p = find(ins_, port.productName);
    if (!p)
        return MidiErrBadDeviceId;
    if (p->openResult != MidiNoError)
        return p->openResult;
    if (sinks_.count(port.productName))
        return MidiErrAllocated;
    sinks_[port.productName] = sink;
    out = std::make_unique<MemoryIn>(this, port.productName, sink);
    return MidiNoError;
}

// Counting happens only while sendResult is an error. With failSendAfter = 2, sends one and two
// are recorded as the count goes from 0 to 2, and the third answers sendResult. With -1 every send
// fails. A failed send records nothing, and clearSent keeps the count.
MidiResult MemoryMidiBackend::record(const std::string& port, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    const MemoryMidiPort* p = find(outs_, port);
    if (p && p->sendResult != MidiNoError) {
        int& n = sendCount_[port];
        if (p->failSendAfter < 0 || n >= p->failSendAfter)
            return p->sendResult;
        ++n;
    }
    sent_[port].push_back(std::move(bytes));
    return MidiNoError;
}

// An input entry is erased only if it still holds this connection's sink. An output's count leaves
// the map when it reaches zero, so openCount reads 0.
void MemoryMidiBackend::closed(const std::string& port, bool input, MidiInSink* sink)
{
    std::lock_guard lock(mutex_);
    if (input) {
        auto it = sinks_.find(port);
        if (it != sinks_.end() && it->second == sink)
            sinks_.erase(it);
    } else if (--openOuts_[port] <= 0) {
        openOuts_.erase(port);
    }
}

// A port missing from the input list answers MidiNoError.
MidiResult MemoryMidiBackend::bufferResult(const std::string& port) const
{
    std::lock_guard lock(mutex_);
    const MemoryMidiPort* p = find(ins_, port);
    return p ? p->bufferResult : MidiResult(MidiNoError);
}

} // namespace pulvex

/*
 * Checks MIDI output and input devices against in-memory ports supplied by MemoryPortsFixture,
 * along with the ring buffer that stores incoming messages. The fixture provides three outputs,
 * one of which fails to open, and two inputs, one of which refuses its buffers. The output tests
 * cover selection by ID, name or technology, refusal to change settings while open, handle
 * bookkeeping, and short and long sends whose completion callbacks run only when the event loop is
 * pumped. The input tests cover filtering, capacity and overflow, order across threads, and
 * cleanup after a failed open.
 */
#include "MemoryPortsFixture.h"

#include "midi/MSC_In_Device.h"
#include "midi/MSC_Out_Device.h"

#include <functional>
#include <thread>

using namespace pulvex;
using namespace pulvex::test;

namespace {

class MidiDevices : public MemoryPortsFixture {
protected:
    void SetUp() override
    {
        // In the order added, the outputs get IDs 0 (Port A), 1 (Synth B) and 2 (Broken C), and
        // the inputs get 0 (In A) and 1 (In B).
        ports->addOutput(MemPort("Port A", MidiTechPort));
        ports->addOutput(MemPort("Synth B", MidiTechSynth));
        MemoryMidiPort broken = MemPort("Broken C");
        broken.openResult = MidiErrAllocated;
        ports->addOutput(broken);
        ports->addInput(MemPort("In A"));
        MemoryMidiPort refusing = MemPort("In B");
        refusing.bufferResult = MidiErrNoMem;
        ports->addInput(refusing);
        MemoryPortsFixture::SetUp();
    }
};

} // namespace

TEST_F(MidiDevices, OutputSettersAndTheirErrors)
{
    TMIDI_Device_Output out;
    EXPECT_EQ(out.NumDevs(), 3);
    // ID -1 is the mapper, which is not one of the three counted devices.
    out.SetDeviceID(-1);
    EXPECT_EQ(out.ProductName(), "MIDI Mapper");
    EXPECT_EQ(out.Technology(), opt_Mapper);
    out.SetProductName("Synth B");
    EXPECT_EQ(out.DeviceID(), 1);
    EXPECT_EQ(out.ChannelMask(), 0xFFFF);
    // Choosing a technology selects the first port of that kind, here Port A at ID 0.
    out.SetTechnology(opt_MidiPort);
    EXPECT_EQ(out.DeviceID(), 0);

    struct Row { std::function<void()> call; const char* text; };
    const Row closedRows[] = {
        {[&] { out.SetDeviceID(3); }, "Invalid device ID"},
        {[&] { out.SetProductName("Nope"); }, "MIDI output Device Nope not installed"},
        {[&] { out.SetProductName("synth b"); }, "MIDI output Device synth b not installed"},
        {[&] { out.SetTechnology(opt_FMSynth); }, "MIDI output technology FM Synth not installed"},
        {[&] { out.PutMidiEvent(TMIDI_Event(0, 1, 0x90, 60, 1)); }, "MIDI Output device not open"},
        {[&] { out.SetVolume(1, 2); }, "The MIDI port does not support this function."},
    };
    for (const Row& r : closedRows)
        EXPECT_EQ(Raised(r.call), QString::fromUtf8(r.text));

    ASSERT_TRUE(out.Open());
    const Row openRows[] = {
        {[&] { out.SetDeviceID(1); }, "Change to DeviceID while device was open"},
        {[&] { out.SetProductName("Synth B"); }, "Change to ProductName while device was open"},
        {[&] { out.SetTechnology(opt_Synth); }, "Change to Product Technology while device was open"},
    };
    for (const Row& r : openRows)
        EXPECT_EQ(Raised(r.call), QString::fromUtf8(r.text));
    // The first Close reports that it closed the device; a second Close on an output returns
    // false.
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.Close());
}

TEST_F(MidiDevices, InputSettersAndTheirErrors)
{
    TMIDI_Device_Input in;
    EXPECT_EQ(in.NumDevs(), 2);
    EXPECT_EQ(in.Status(), misClosed);
    EXPECT_EQ(in.ProductName(), "In A");
    EXPECT_EQ(in.Capacity(), 1024u);
    EXPECT_EQ(in.SysexBufferSize(), 4096u);
    EXPECT_EQ(in.SysexBufferCount(), 16u);
    // Unlike the output, a closed input returns true from Close.
    EXPECT_TRUE(in.Close()); // a closed input answers true

    struct Row { std::function<void()> call; const char* text; };
    const Row closedRows[] = {
        {[&] { in.SetDeviceID(-1); }, "Invalid device ID"},
        {[&] { in.SetDeviceID(2); }, "Invalid device ID"},
        {[&] { in.SetProductName("Nope"); }, "MIDI Input Device Nope not installed "},
    };
    for (const Row& r : closedRows)
        EXPECT_EQ(Raised(r.call), QString::fromUtf8(r.text));

    ASSERT_TRUE(in.Open());
    const Row openRows[] = {
        {[&] { in.SetDeviceID(0); }, "Change to DeviceID while device was open"},
        {[&] { in.SetProductName("In A"); }, "Change to ProductName while device was open"},
        {[&] { in.SetSysexBufferSize(10); }, "Change to SysexBufferSize while device was open"},
        {[&] { in.SetSysexBufferCount(1); }, "Change to SysexBuffercount while device was open"},
    };
    for (const Row& r : openRows)
        EXPECT_EQ(Raised(r.call), QString::fromUtf8(r.text));
    EXPECT_TRUE(in.Close());
    // Closing releases every handle the fixture handed out.
    EXPECT_EQ(MidiOpenHandleCount(), 0);
}

TEST_F(MidiDevices, CapabilitiesThatCannotBeRead)
{
    MemoryMidiPort mute = MemPort("Synth B", MidiTechSynth);
    mute.capsResult = MidiErrNoDriver;
    ports->setPort("Synth B", mute);
    Refresh();
    TMIDI_Device_Output out;
    EXPECT_EQ(Raised([&] { out.SetDeviceID(1); }), "No MIDI driver is installed.");
    EXPECT_EQ(out.Error(), MidiErrNoDriver);
    // The search runs through IDs in order and throws at Synth B (ID 1), which it cannot read,
    // before it reaches Broken C (ID 2).
    EXPECT_EQ(Raised([&] { out.SetProductName("Broken C"); }), "No MIDI driver is installed.")
        << "the search stops at the port it cannot read";
    out.SetDeviceID(0);
    EXPECT_EQ(out.ProductName(), "Port A");
}

TEST_F(MidiDevices, LastOutputHandleFollowsEveryOpening)
{
    TMIDI_Device_Output good, broken;
    good.SetDeviceID(0);
    broken.SetDeviceID(2);
    good.Open();
    EXPECT_NE(Last_MIDI_Out_Handle, 0u);
    EXPECT_EQ(Last_MIDI_Out_Handle, good.MIDIHandle());
    // A failed open resets the shared handle to 0 and leaves the device closed, with the port's
    // error code kept.
    EXPECT_THROW(broken.Open(), EMSC_Device_Out_Error);
    EXPECT_EQ(Last_MIDI_Out_Handle, 0u);
    EXPECT_EQ(broken.Error(), MidiErrAllocated);
    EXPECT_TRUE(broken.is_closed());
    good.Close();
    // Reopening a device sets the shared handle again.
    good.Open();
    EXPECT_EQ(Last_MIDI_Out_Handle, good.MIDIHandle());
}

TEST_F(MidiDevices, StaleAndNullHandlesFailWithoutTouchingAnything)
{
    TMIDI_Device_Output out;
    out.Open();
    const MidiHandle h = out.MIDIHandle();
    EXPECT_EQ(MidiOutShort(h, 0x643C90), MidiNoError);
    out.Close();
    // Once the device is closed, its old handle and a null handle are refused by every call, and
    // the device wrapper turns that refusal into an exception.
    EXPECT_EQ(MidiOutShort(h, 0x643C90), MidiErrInvalidHandle);
    EXPECT_EQ(MidiOutShort(0, 0x643C90), MidiErrInvalidHandle);
    EXPECT_EQ(MidiOutClose(h), MidiErrInvalidHandle);
    EXPECT_EQ(MidiInStart(h), MidiErrInvalidHandle);
    EXPECT_EQ(Raised([&] { out.PutShort(0x90, 60, 1); }), "The specified device handle is invalid.");
    EXPECT_EQ(QString::fromStdString(MidiOutErrorText(999)), "Specified error number is out of range");
    EXPECT_EQ(QString::fromStdString(MidiInErrorText(63)), "Specified error number is out of range");
    // Only the send made while the device was open reached the port.
    EXPECT_EQ(ports->sent("Port A").size(), 1u);
}

TEST_F(MidiDevices, ShortAndLongMessagesReachThePortInOrder)
{
    TMIDI_Device_Output out;
    int done = 0;
    out.SetOnmidioutput([&](QObject* sender) {
        EXPECT_EQ(sender, &out);
        ++done;
    });
    out.Open();
    // A program change sends two bytes. The event on channel 2 goes out as 0x91.
    out.PutShort(0xC0, 5, 99);
    out.PutMidiEvent(TMIDI_Event(0, 2, 0x90, 60, 100));
    TMIDI_Event sysex;
    sysex.Sysex = QByteArray("\xF0\x7E\x7F\x09\x01\xF7", 6);
    out.PutMidiEvent(sysex);
    // A long message is not cut to 16 bits of length.
    std::vector<std::uint8_t> big(70000, 0x11);
    big.front() = 0xF0;
    big.back() = 0xF7;
    out.PutLong(big.data(), std::uint32_t(big.size()));
    // Both long messages stay pending, and no callback runs until the event loop is pumped. Each
    // one then fires the callback once.
    EXPECT_EQ(out.PendingLongMessages(), 2);
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
    EXPECT_EQ(out.PendingLongMessages(), 0);

    const auto sent = ports->sent("Port A");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], (Bytes{0xC0, 5}));
    EXPECT_EQ(sent[1], (Bytes{0x91, 60, 100}));
    EXPECT_EQ(sent[2], (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(sent[3], big);
}

TEST_F(MidiDevices, DoneNoticeForAFreedDeviceIsDropped)
{
    bool called = false;
    {
        TMIDI_Device_Output out;
        out.SetOnmidioutput([&](QObject*) { called = true; });
        out.Open();
        const std::uint8_t s[] = {0xF0, 1, 0xF7};
        out.PutLong(s, 3);
    }
    // The device was destroyed with a long message still pending, and its completion notice must
    // not reach the callback.
    Pump();
    EXPECT_FALSE(called);
}

TEST_F(MidiDevices, MapperOpensTheFirstSynthesizer)
{
    TMIDI_Device_Output out;
    out.SetDeviceID(-1);
    out.Open();
    // The mapper sends to Synth B, the first synthesizer, even though Port A has a lower ID.
    out.PutShort(0x90, 64, 90);
    EXPECT_EQ(ports->sent("Synth B").size(), 1u);
    EXPECT_TRUE(ports->sent("Port A").empty());
}

TEST_F(MidiDevices, InputDeliversShortAndLongMessages)
{
    TMIDI_Device_Input in;
    in.SetSysexBufferCount(1); // one buffer: it has to come back for the second message
    in.SetSysexBufferSize(16);
    int notices = 0;
    in.SetOnMidiInput([&](QObject*) { ++notices; });
    ASSERT_TRUE(in.Open());
    // Only an opened input accepts injected messages.
    EXPECT_FALSE(ports->injectShort("In B", 0x90)) << "only In A is open";
    in.Start();
    // In the packed value the status is the low byte, then data 1, then data 2: 0x90, 0x3C (60)
    // and 0x64 (100), as the checks below confirm.
    EXPECT_TRUE(ports->injectShort("In A", 0x643C90));
    EXPECT_TRUE(ports->injectLong("In A", {0xF0, 0x43, 0x10, 0xF7}));
    EXPECT_EQ(in.MessageCount(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return notices == 2; }));

    auto a = in.GetMidiEvent();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->MIDI_Message(), 0x90);
    EXPECT_EQ(a->Data_Byte_1(), 60);
    EXPECT_EQ(a->Data_Byte_2(), 100);
    EXPECT_EQ(a->SysexLength(), 0u);
    auto b = in.GetMidiEvent();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->MIDI_Message(), 0xF0);
    // A sysex event carries its bytes in Sysex and has no first data byte.
    EXPECT_EQ(b->Data_Byte_1(), 0);
    EXPECT_EQ(b->Sysex, QByteArray("\xF0\x43\x10\xF7", 4));
    EXPECT_EQ(in.GetMidiEvent(), nullptr);

    // With only one buffer, this message gets through only if the buffer was handed back after the
    // previous one.
    EXPECT_TRUE(ports->injectLong("In A", {0xF0, 0x01, 0xF7}));
    auto c = in.GetMidiEvent();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Sysex, QByteArray("\xF0\x01\xF7", 3));

    in.Stop();
    EXPECT_TRUE(ports->injectShort("In A", 0x403C80));
    // Stop leaves the port accepting messages, but the device stores none.
    EXPECT_EQ(in.MessageCount(), 0u) << "a stopped input stores nothing";
    EXPECT_TRUE(in.Close());
    EXPECT_EQ(in.GetMidiEvent(), nullptr);
    // Close also empties anything still queued.
    EXPECT_EQ(in.MessageCount(), 0u);
}

TEST_F(MidiDevices, ClockSensingAndSysexOnlyFiltering)
{
    TMIDI_Device_Input in;
    ASSERT_TRUE(in.Open());
    in.Start();
    // Active sensing (0xFE) and clock (0xF8) are dropped, while the start message (0xFA) is kept.
    for (std::uint32_t m : {0xFEu, 0xF8u, 0xFAu})
        ports->injectShort("In A", m);
    EXPECT_EQ(in.MessageCount(), 1u);
    EXPECT_EQ(in.GetMidiEvent()->MIDI_Message(), 0xFA);
    in.SetSysexOnly(true);
    // With SysexOnly set, the short message is dropped and only the sysex is stored.
    ports->injectShort("In A", 0x643C90);
    ports->injectLong("In A", {0xF0, 0x05, 0xF7});
    EXPECT_EQ(in.MessageCount(), 1u);
    EXPECT_EQ(in.GetMidiEvent()->MIDI_Message(), 0xF0);
}

TEST_F(MidiDevices, RingOfTwoOverflowsAndWraps)
{
    TMIDI_Device_Input in;
    in.SetCapacity(2);
    int overflows = 0, inputs = 0;
    in.SetOnOverflow([&](QObject*) { ++overflows; });
    in.SetOnMidiInput([&](QObject*) { ++inputs; });
    ASSERT_TRUE(in.Open());
    in.Start();
    // The third message does not fit into two slots: it raises one overflow notice and is lost.
    for (std::uint32_t note : {60u, 61u, 62u})
        ports->injectShort("In A", 0x400090 | (note << 8));
    EXPECT_EQ(in.MessageCount(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return overflows == 1 && inputs == 2; }));
    EXPECT_EQ(in.GetMidiEvent()->Data_Byte_1(), 60);
    ports->injectShort("In A", 0x400090 | (63u << 8));
    // After one read frees a slot, the next message wraps around to the first slot.
    EXPECT_EQ((in.PBuffer->pStart->data >> 8) & 0x7F, 63u) << "stored at the start of the items";
    EXPECT_EQ(in.GetMidiEvent()->Data_Byte_1(), 61);
    EXPECT_EQ(in.GetMidiEvent()->Data_Byte_1(), 63);
}

TEST(MidiRing, HoldsExactlyItsCapacity)
{
    // Each capacity is filled exactly; one more put fails; after one removal, the next put wraps
    // into the first slot.
    for (std::uint32_t capacity : {2u, 5461u, 5462u, 70000u}) {
        TCircularBuffer* ring = ring_create(capacity);
        ASSERT_NE(ring, nullptr);
        TMidiBufferItem item;
        for (std::uint32_t i = 0; i < capacity; ++i) {
            item.data = i;
            ASSERT_TRUE(ring_put(ring, item)) << capacity;
        }
        EXPECT_FALSE(ring_put(ring, item)) << capacity;
        EXPECT_EQ(ring->EventCount.load(), capacity);
        TMidiBufferItem got;
        ASSERT_TRUE(ring_peek(ring, got));
        EXPECT_EQ(got.data, 0u);
        ASSERT_TRUE(ring_remove(ring));
        item.data = capacity;
        ASSERT_TRUE(ring_put(ring, item));
        EXPECT_EQ(ring->pStart->data, capacity);
        ring_destroy(ring);
    }
    // An empty ring refuses peek and remove, and ring_destroy accepts nullptr.
    TCircularBuffer* empty = ring_create(1);
    TMidiBufferItem none;
    EXPECT_FALSE(ring_peek(empty, none));
    EXPECT_FALSE(ring_remove(empty));
    ring_destroy(empty);
    ring_destroy(nullptr);
}

// Runs under ThreadSanitizer in CI.
TEST(MidiRing, ProducerThreadKeepsOrder)
{
    constexpr std::uint32_t N = 100000;
    // 64 slots against 100000 items makes the ring fill and empty many times. The producer yields
    // until space frees up, and the consumer peeks before removing, so each item is read in place
    // and then released.
    TCircularBuffer* ring = ring_create(64);
    std::thread producer([ring] {
        TMidiBufferItem item;
        for (std::uint32_t i = 0; i < N; ++i) {
            item.data = i;
            item.timestamp = i * 3;
            while (!ring_put(ring, item))
                std::this_thread::yield();
        }
    });
    std::uint32_t expected = 0;
    TMidiBufferItem item;
    while (expected < N) {
        if (!ring_peek(ring, item)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(item.data, expected);
        ASSERT_EQ(item.timestamp, expected * 3);
        ring_remove(ring);
        ++expected;
    }
    producer.join();
    ring_destroy(ring);
}

TEST_F(MidiDevices, InputFromAnotherThreadKeepsOrder)
{
    constexpr std::uint32_t N = 100000;
    TMIDI_Device_Input in;
    // Capacity N means no message can overflow, so any loss or reordering shows up as a gap in the
    // count.
    in.SetCapacity(N);
    std::uint32_t received = 0;
    bool ordered = true;
    in.SetOnMidiInput([&](QObject*) {
        // One notice can stand for several queued messages, so the callback drains everything
        // there is.
        while (auto e = in.GetMidiEvent()) {
            const std::uint32_t i = (std::uint32_t(e->MIDI_Message() & 0x0F) << 14) | (e->Data_Byte_1() << 7)
                                    | e->Data_Byte_2();
            ordered = ordered && i == received;
            ++received;
        }
    });
    ASSERT_TRUE(in.Open());
    in.Start();
    std::thread producer([this] {
        for (std::uint32_t i = 0; i < N; ++i)
            ports->injectShort("In A", 0x90 | (i >> 14) | (((i >> 7) & 0x7F) << 8) | ((i & 0x7F) << 16));
    });
    const bool all = PumpUntil([&] { return received == N; }, 60000);
    producer.join();
    EXPECT_TRUE(all) << received;
    EXPECT_TRUE(ordered);
    in.Close();
}

// Runs under AddressSanitizer in CI: a callback after the failed opening would
// write into the freed ring.
TEST_F(MidiDevices, FailingInputOpenClosesTheDeviceBeforeFreeing)
{
    TMIDI_Device_Input in;
    in.SetProductName("In B");
    std::atomic<bool> stop{false};
    // Messages keep arriving on In B while its open keeps failing, so any callback left registered
    // after a failed open would run.
    std::thread noise([&] {
        while (!stop)
            ports->injectShort("In B", 0x643C90);
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(in.Open());
        EXPECT_EQ(in.Error(), MidiErrNoMem);
        EXPECT_EQ(in.PBuffer, nullptr);
        EXPECT_EQ(in.PCtlInfo, nullptr);
        EXPECT_EQ(in.MIDIHandle(), 0u);
        // Each failed open leaves no ring, no control block, no handle and no open port behind.
        EXPECT_EQ(ports->openCount("In B"), 0) << "the port was left open";
    }
    stop = true;
    noise.join();
    EXPECT_EQ(MidiOpenHandleCount(), 0);

    MemoryMidiPort fixed = MemPort("In B");
    // The same device object opens once the port works, so the failures left nothing behind that
    // blocks a later open.
    ports->setPort("In B", fixed);
    EXPECT_TRUE(in.Open());
    EXPECT_TRUE(in.Close());

    MemoryMidiPort taken = MemPort("In B");
    taken.openResult = MidiErrAllocated;
    ports->setPort("In B", taken);
    // A port that is already taken gives a different error code, which is stored the same way.
    EXPECT_FALSE(in.Open());
    EXPECT_EQ(in.Error(), MidiErrAllocated);
}

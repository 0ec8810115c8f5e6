/*
 * Gives each of the 128 controller numbers a kind, a partner number and a name, and turns a
 * controller's value into controller-change events. TController_Holder's constructor fills every
 * slot exactly once. 0..31 pair with 32..63, and 80..83 pair with 86..89, as 14-bit coarse/fine
 * pairs; 98..101 pair two by two. 64..79, 84, 85 and 90 are on/off switches and the rest are
 * 7-bit. TMIDI_Controller keeps the value given to set_value, and create_events splits it over the
 * pair's two numbers through event_for, which checks the range and builds the 0xB0 event.
 */
#include "midi/MSC_Controllers.h"

#include "platform/core/SafeFormat.h"

namespace pulvex {
namespace {

// Names of 0..31 and of the few others the table lists by name.
const char* const LowNames[32] = {
    "Continuous Controller #0",  "Modulation",                "Breath Control",            "Continuous Controller #3",
    "Foot Controller",           "Portamento Time",           "Data Entry",                "Volume",
    "Continuous Controller #08", "Continuous Controller #09", "Panpot",                    "Expression",
    "Continuous Controller #12", "Continuous Controller #13", "continuous Controller #14", "Continuous Controller #15",
    "Continuous Controller #16", "Continuous Controller #17", "Continuous Controller #18", "Continuous Controller #19",
    "Continuous Controller #20", "Continuous Controller #21", "Continuous Controller #22", "Continuous Controller #23",
    "Continuous Controller #24", "Continuous Controller #25", "Continuous Controller #26", "Continuous Controller #27",
    "Continuous Controller #28", "Continuous Controller #29", "Continuous Controller #30", "Continuous Controller #31"};

// Indexed by number minus 64 for 64..69; 70..79 get a shared name instead.
const char* const SwitchNames[6] = {"Damper Pedal", "Portamento", "Sostenuto", "Soft Pedal", "General 4", "Hold 2"};
const char* const GeneralNames[4] = {"General Purpose Controller #5", "General Purpose Controller #6",
                                     "General Purpose Controller #7", "General Purpose Controller #8"};
// Indexed by number minus 91 for 91..97, as ModeNames is by number minus 121 for 121..127.
const char* const EffectNames[7] = {"Reverb Depth", "Tremolo Depth", "Chorus Depth", "Detune",
                                    "Phaser Depth", "Data Inc",      "Data Dec"};
const char* const ModeNames[7] = {"Reset All Controllers", "Local Control on/off", "All Notes Off", "Omni Off",
                                  "Omni On",               "Mono",                 "Poly"};

} // namespace

TMIDI_Controller::TMIDI_Controller(TController_Type ctype, T7bit id1, std::uint8_t id2, const QByteArray& cname)
    : Fcnt_ID(id1), Faux_ID(id2), Fcnt_name(cname), Fcnt_type(ctype)
{
}

void TMIDI_Controller::set_value(int v)
{
    // A 14-bit controller keeps its value in the 16-bit field; every other kind is limited to 127.
    if (v > 127 && Fcnt_type != ct14bit)
        throw EMSC_Controller_Error(SafeFormat(
            QStringLiteral("Controller %d was set to value %d while not a 14 bit controller. Maximum allowed is 127"),
            int(Fcnt_ID), v));
    FValue = static_cast<T14bit>(v);
}

std::unique_ptr<TMIDI_Event> TMIDI_Controller::event_for(TMIDI_Range channel, int number, int value) const
{
    // Max is 16383 for 14-bit controllers and 127 otherwise, so a coarse or fine half, at most 127
    // each, always passes.
    if (value > Max())
        throw EMSC_Controller_Error(SafeFormat(QStringLiteral("Controller (%d) value (%d) out of range [0..%d]"),
                                        int(Fcnt_ID), value, Max()));
    auto e = std::make_unique<TMIDI_Event>();
    e->SetChannel(channel);
    e->SetEvent_Type(0xB0);
    e->SetData_Byte_1(number);
    // Switches send only the two extremes: 65 and up becomes 127, and 64 and below becomes 0.
    e->SetData_Byte_2(Fcnt_type == ctBinary ? (value > 64 ? 127 : 0) : value);
    return e;
}

std::unique_ptr<TMIDI_Event> TMIDI_Controller::create_event(TMIDI_Range channel, int value) const
{
    return event_for(channel, Fcnt_ID, value);
}

void TMIDI_Controller::create_events(TMIDI_Range channel, std::unique_ptr<TMIDI_Event>& ev1,
                                     std::unique_ptr<TMIDI_Event>& ev2) const
{
    if (Fcnt_type != ct14bit) {
        ev1 = create_event(channel, FValue);
        // ev2 is emptied so the caller can tell a single event from a pair.
        ev2.reset();
        return;
    }
    // Example: 1000 gives coarse 7 and fine 104, since 7 * 128 + 104 = 1000.
    const int coarse = FValue / 128, fine = FValue % 128;
    // The coarse half always goes to the lower number of the pair. For Volume (7, partner 39), ev1
    // is controller 7 with 7 and ev2 is controller 39 with 104; from the lsb entry (39, partner
    // 7), ev1 is 39 with 104 and ev2 is 7 with 7.
    if (Fcnt_ID < Faux_ID) {
        ev1 = event_for(channel, Fcnt_ID, coarse);
        ev2 = event_for(channel, Faux_ID, fine);
    } else {
        ev1 = event_for(channel, Fcnt_ID, fine);
        ev2 = event_for(channel, Faux_ID, coarse);
    }
}

TController_Holder::TController_Holder()
{
    // Builds the controller for slot n; partner is the other half of a 14-bit pair and 0 for the
    // rest.
    auto make = [this](int n, TController_Type t, int partner, const QByteArray& name) {
        FControllers[static_cast<std::size_t>(n)] =
            std::make_unique<TMIDI_Controller>(t, T7bit(n), std::uint8_t(partner), name);
    };
    const QByteArray lsb(" (lsb)");
    for (int n = 0; n < 32; ++n) {
        make(n, ct14bit, n + 32, LowNames[n]);
        make(n + 32, ct14bit, n, LowNames[n] + lsb);
    }
    // All of 64..79 are switches; the first six carry the names listed, and 70..79 share one name.
    for (int n = 64; n < 80; ++n)
        make(n, ctBinary, 0, n < 70 ? QByteArray(SwitchNames[n - 64]) : QByteArray("Undefined on/off"));
    for (int n = 80; n < 84; ++n) {
        // 80..83 are coarse halves whose fine halves sit six higher, at 86..89, leaving 84, 85 and
        // 90 for the loop below.
        make(n, ct14bit, n + 6, GeneralNames[n - 80]);
        make(n + 6, ct14bit, n, GeneralNames[n - 80] + lsb);
    }
    for (int n : {84, 85, 90})
        make(n, ctBinary, 0, "Undefined on/off");
    for (int n = 91; n < 98; ++n)
        make(n, ct7bit, 0, EffectNames[n - 91]);
    make(98, ct14bit, 99, "Non Registered Parameter");
    make(99, ct14bit, 98, "Non Registered Parameter (lsb)");
    make(100, ct14bit, 101, "Registered Parameter");
    make(101, ct14bit, 100, "Registered Parameter (lsb)");
    for (int n = 102; n < 121; ++n)
        make(n, ct7bit, 0, "Undefined");
    for (int n = 121; n < 128; ++n)
        make(n, ct7bit, 0, ModeNames[n - 121]);
}

} // namespace pulvex

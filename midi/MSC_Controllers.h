/*
 * Describes the 128 MIDI controllers, each with its number, the partner number of a 14-bit pair,
 * its kind and its name, and turns a controller's value into controller-change events;
 * TController_Holder owns one of each, built at construction.
 */
#pragma once
// The 128 MIDI controllers: number, partner of a 14-bit pair, kind and name,
// and a controller's value as controller-change events.
#include "midi/MSC_Definitions.h"

#include <array>
#include <memory>

namespace pulvex {

enum TController_Type { ct14bit, ct7bit, ctBinary };

class EMSC_Controller_Error : public EMSC_Error {
public:
    using EMSC_Error::EMSC_Error;
};

class TMIDI_Controller {
public:
    TMIDI_Controller(TController_Type ctype, T7bit id1, std::uint8_t id2, const QByteArray& cname);

    T7bit cnt_ID() const { return Fcnt_ID; }
    std::uint8_t Aux_ID() const { return Faux_ID; }
    QByteArray cnt_Name() const { return Fcnt_name; }
    TController_Type cnt_Type() const { return Fcnt_type; }
    int Max() const { return Fcnt_type == ct14bit ? 16383 : 127; }
    T14bit value() const { return FValue; }
    void set_value(int v);

    // The caller owns the events.
    std::unique_ptr<TMIDI_Event> create_event(TMIDI_Range channel, int value) const;
    // For a 14-bit controller, ev1 and ev2 carry the value's two halves; otherwise ev1 alone
    // carries it and ev2 is left empty.
    void create_events(TMIDI_Range channel, std::unique_ptr<TMIDI_Event>& ev1, std::unique_ptr<TMIDI_Event>& ev2) const;

private:
    std::unique_ptr<TMIDI_Event> event_for(TMIDI_Range channel, int number, int value) const;

    T7bit Fcnt_ID;
    // The other half of a 14-bit pair, and 0 for 7-bit and on/off controllers.
    std::uint8_t Faux_ID;
    QByteArray Fcnt_name;
    TController_Type Fcnt_type;
    T14bit FValue = 0;
};

class TController_Holder {
public:
    TController_Holder();
    // at() throws std::out_of_range for numbers outside 0..127; every slot inside that range is
    // filled by the constructor.
    TMIDI_Controller& operator[](int number) { return *FControllers.at(static_cast<std::size_t>(number)); }
    const TMIDI_Controller& operator[](int number) const { return *FControllers.at(static_cast<std::size_t>(number)); }

private:
    std::array<std::unique_ptr<TMIDI_Controller>, 128> FControllers;
};

} // namespace pulvex

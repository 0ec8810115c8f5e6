#pragma once
// Small helpers of the MIDI engine's tests.
#include "midi/MSC_Container.h"

#include <QByteArray>

#include <initializer_list>
#include <string>
#include <vector>

namespace pulvex::test {

inline QByteArray ByteString(std::initializer_list<int> list)
{
    QByteArray b;
    for (int x : list)
        b.append(char(x));
    return b;
}

// Each event of the container as "time:status:data1" (and ":data2" when asked).
inline std::vector<std::string> Listing(const TMIDI_Container& c, bool withData2 = false)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.Count(); ++i) {
        const TMIDI_Event* e = c.Event(i);
        std::string row = std::to_string(e->Time()) + ":" + std::to_string(e->MIDI_Message()) + ":"
                          + std::to_string(e->Data_Byte_1());
        if (withData2)
            row += ":" + std::to_string(e->Data_Byte_2());
        out.push_back(row);
    }
    return out;
}

} // namespace pulvex::test

#pragma once
// A heart song made from RR intervals, for the heart-song tests.
#include "midi/heartsong/HeartSong.h"

#include <vector>

namespace pulvex::test {

inline THeartSong Song(std::vector<int> rr)
{
    THeartSong s;
    s.Load(rr);
    return s;
}

} // namespace pulvex::test

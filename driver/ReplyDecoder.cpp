#include "driver/ReplyDecoder.h"

namespace qorvel {

std::size_t DecodePairs(const std::uint8_t* reply, std::size_t received, std::uint8_t* dest,
                        std::size_t destSize)
{
    std::size_t i = 0;
    std::size_t stored = 0;
    while (i < received) {
        const std::uint8_t b = reply[i];
        if ((b & 0xC0) == 0x80) {
            ++i;
            continue;
        }
        if (i + 1 == received)
            break;
        const std::uint8_t c = reply[i + 1];
        if (c & 0x80) {
            ++i;
            continue;
        }
        if (stored < destSize)
            dest[stored] = static_cast<std::uint8_t>(c * 128 + b);
        ++stored;
        i += 2;
    }
    return stored;
}

} // namespace qorvel

#pragma once
// Query replies carry each data byte d as the pair (d AND 0x7F, d >> 7). Bytes 0x80 to 0xBF
// in first place are markers and skipped; a pair whose second byte has its top bit set
// loses its first byte, and the second is looked at again as a first byte.

#include <cstddef>
#include <cstdint>

namespace qorvel {

// Decodes into dest (room for destSize bytes; later data bytes are counted, not stored)
// and returns the number of data bytes the reply held.
std::size_t DecodePairs(const std::uint8_t* reply, std::size_t received, std::uint8_t* dest,
                        std::size_t destSize);

} // namespace qorvel

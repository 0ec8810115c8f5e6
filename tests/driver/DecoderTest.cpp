// Byte fixtures for the query reply decoder and the stream decoder.

#include "driver/ReplyDecoder.h"
#include "driver/StreamDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Pairs(const Bytes& data)
{
    Bytes pairs;
    for (auto d : data) {
        pairs.push_back(d & 0x7F);
        pairs.push_back(d >> 7);
    }
    return pairs;
}

Bytes Counting(std::size_t n)
{
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<std::uint8_t>(i * 37 + 0xC5); // top bits set on many
    return data;
}

Bytes Insert(Bytes bytes, std::size_t at, std::uint8_t byte)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
    return bytes;
}

TEST(ReplyDecoder, Fixtures)
{
    const Bytes data = Counting(32);
    const Bytes pairs = Pairs(data);
    struct TCase {
        const char* Name;
        Bytes Reply;
        std::size_t Count;
        Bytes Expected; // the first bytes stored
    };
    const TCase cases[] = {
        {"64 bytes give 32", pairs, 32, data},
        {"31 data bytes", Pairs(Counting(31)), 31, Counting(31)},
        {"33 data bytes; only 32 stored", Pairs(Counting(33)), 33, Counting(32)},
        {"markers between pairs are skipped",
         Insert(Insert(Insert(pairs, 64, 0xBF), 10, 0x80), 0, 0xA5), 32, data},
        // A marker inside a pair drops that pair's first byte and shifts the rest.
        {"marker inside a pair", Insert(pairs, 1, 0x85), 31,
         Bytes{static_cast<std::uint8_t>(pairs[1] + 128 * pairs[2])}},
        // 0xC3 as a second byte drops 0x11; as a first byte (it is no marker) it pairs with
        // 0x01, and the data byte keeps the low 8 bits of 0x01 * 128 + 0xC3.
        {"top-bit second byte", Bytes{0x11, 0xC3, 0x01}, 1, Bytes{0x43}},
        {"lone last byte is ignored", Bytes{0x05, 0x01, 0x07}, 1, Bytes{0x85}},
        {"empty reply", Bytes{}, 0, Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::uint8_t dest[32] = {};
        EXPECT_EQ(qorvel::DecodePairs(c.Reply.data(), c.Reply.size(), dest, sizeof dest), c.Count);
        ASSERT_LE(c.Expected.size(), sizeof dest);
        EXPECT_EQ(Bytes(dest, dest + c.Expected.size()), c.Expected);
    }
}

// The stream: tags 00/01 low/high of a channel that is not the last, 10/11 of the last.
Bytes Frame(const std::vector<int>& values)
{
    Bytes bytes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool last = i + 1 == values.size();
        bytes.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0x00) | (values[i] & 0x3F)));
        bytes.push_back(static_cast<std::uint8_t>((last ? 0xC0 : 0x40) | (values[i] >> 6)));
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

bool AllOnes(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == 0xFFFFFFFFu;
}

struct TDecoded {
    std::vector<TDataFrame> Frames;
    int SyncLosses = 0;
    int Overflow = 0;
};

TDecoded Decode(std::uint32_t mask, const Bytes& stream, std::uint32_t capacity = 64)
{
    qorvel::TFrameRing ring;
    EXPECT_TRUE(ring.Allocate(capacity));
    qorvel::TStreamDecoder decoder;
    decoder.Reset(mask, ring);
    decoder.Put(stream.data(), stream.size());
    TDecoded decoded;
    while (TDataFrame* frame = ring.Next())
        decoded.Frames.push_back(*frame);
    decoded.SyncLosses = decoder.SyncLosses();
    decoded.Overflow = decoder.OverflowLosses();
    return decoded;
}

TEST(StreamDecoder, FirstFrameClosingByteOnlySynchronises)
{
    auto decoded = Decode(3, Concat({Frame({1, 2}), Frame({4095, 64}), Frame({7, 8})}));
    ASSERT_EQ(decoded.Frames.size(), 2u);
    EXPECT_EQ(decoded.Frames[0].Cycles, 0u);
    EXPECT_EQ(decoded.Frames[0].Values[0], 4095.0f);
    EXPECT_EQ(decoded.Frames[0].Values[1], 64.0f);
    for (int ch = 2; ch < 32; ++ch)
        EXPECT_TRUE(AllOnes(decoded.Frames[0].Values[ch])) << ch;
    EXPECT_EQ(decoded.Frames[1].Cycles, 1u);
    EXPECT_EQ(decoded.SyncLosses, 0);
}

TEST(StreamDecoder, StartingMidFrame)
{
    // The stream begins with the last channel's parts of a frame already under way.
    auto decoded = Decode(3, Concat({Bytes{0x85, 0xC1}, Frame({10, 20})}));
    ASSERT_EQ(decoded.Frames.size(), 1u);
    EXPECT_EQ(decoded.Frames[0].Values[0], 10.0f);
    EXPECT_EQ(decoded.Frames[0].Cycles, 0u);
}

TEST(StreamDecoder, LostAndExtraBytes)
{
    struct TCase {
        const char* Name;
        std::uint32_t Mask;
        Bytes Stream;
        std::vector<std::uint32_t> Cycles;
        int SyncLosses;
    };
    Bytes lostHigh = Frame({5, 6});
    lostHigh.erase(lostHigh.begin() + 1);
    Bytes doubleLow = Frame({5, 6});
    doubleLow.insert(doubleLow.begin(), doubleLow[0]);
    Bytes lastFirst = Frame({5, 6});
    std::swap(lastFirst[0], lastFirst[2]);
    const TCase cases[] = {
        {"lost high byte",
         3,
         Concat({Frame({0, 0}), Frame({1, 1}), lostHigh, Frame({3, 3})}),
         {0, 2},
         1},
        {"two low parts in a row",
         3,
         Concat({Frame({0, 0}), Frame({1, 1}), doubleLow, Frame({3, 3})}),
         {0, 2},
         1},
        {"parts in the wrong place", 3, Concat({Frame({0, 0}), lastFirst, Frame({3, 3})}), {1}, 1},
        {"one channel", 2, Concat({Frame({9}), Frame({1000}), Frame({4000})}), {0, 1}, 0},
        // With one channel a tag of a channel that is not the last is out of place.
        {"first-channel tags on one channel",
         1,
         Concat({Frame({9}), Bytes{0x01, 0x41}, Frame({4000}), Frame({1})}),
         {1},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto decoded = Decode(c.Mask, c.Stream);
        std::vector<std::uint32_t> cycles;
        for (const auto& frame : decoded.Frames)
            cycles.push_back(frame.Cycles);
        EXPECT_EQ(cycles, c.Cycles);
        EXPECT_EQ(decoded.SyncLosses, c.SyncLosses);
    }
}

TEST(StreamDecoder, ChannelsFollowTheMask)
{
    // Channels 1, 4 and 15: three channels, ascending.
    auto decoded = Decode((1u << 1) | (1u << 4) | (1u << 15),
                          Concat({Frame({0, 0, 0}), Frame({100, 2000, 4095})}));
    ASSERT_EQ(decoded.Frames.size(), 1u);
    const auto& f = decoded.Frames[0];
    EXPECT_EQ(f.Values[1], 100.0f);
    EXPECT_EQ(f.Values[4], 2000.0f);
    EXPECT_EQ(f.Values[15], 4095.0f);
    for (int ch : {0, 2, 3, 5, 14, 16, 31})
        EXPECT_TRUE(AllOnes(f.Values[ch])) << ch;
}

TEST(StreamDecoder, FullRingCountsOverflowAndKeepsCycles)
{
    Bytes stream;
    for (int i = 0; i < 12; ++i)
        stream = Concat({stream, Frame({i, i})});
    auto decoded = Decode(3, stream, 8); // 6 frames can wait
    ASSERT_EQ(decoded.Frames.size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(decoded.Frames[i].Cycles, i);
    EXPECT_EQ(decoded.Overflow, 11 - 6);
}

} // namespace

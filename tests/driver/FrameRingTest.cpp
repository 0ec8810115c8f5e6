// The frame ring between one writer thread and one reader thread.

#include "driver/FrameRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(FrameRing, HoldsCapacityLessTwoAndNeverTouchesTheFrameHandedOut)
{
    qorvel::TFrameRing ring;
    ASSERT_TRUE(ring.Allocate(8));
    EXPECT_EQ(ring.Next(), nullptr);
    int published = 0;
    for (int i = 0; i < 10; ++i) {
        ring.WriteSlot()->Cycles = static_cast<std::uint32_t>(i);
        published += ring.Publish();
    }
    EXPECT_EQ(published, 6);
    TDataFrame* held = ring.Next();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Cycles, 0u);
    // One slot came free, but it is the one the host holds until its next Read.
    ring.WriteSlot()->Cycles = 100;
    EXPECT_TRUE(ring.Publish());
    ring.WriteSlot()->Cycles = 101;
    EXPECT_FALSE(ring.Publish());
    EXPECT_EQ(held->Cycles, 0u);
    for (std::uint32_t expected : {1u, 2u, 3u, 4u, 5u, 100u})
        EXPECT_EQ(ring.Next()->Cycles, expected);
    EXPECT_EQ(ring.Next(), nullptr);
}

// Under ThreadSanitizer this also proves the ordering: every frame the reader gets is
// whole (all values equal its number) and in order.
TEST(FrameRing, SingleWriterSingleReader)
{
    qorvel::TFrameRing ring;
    ASSERT_TRUE(ring.Allocate(64));
    constexpr std::uint32_t Frames = 200000;
    std::atomic<bool> done{false};
    std::uint32_t lost = 0;
    std::thread writer([&] {
        for (std::uint32_t i = 0; i < Frames; ++i) {
            TDataFrame* slot = ring.WriteSlot();
            for (float& v : slot->Values)
                v = static_cast<float>(i);
            slot->Cycles = i;
            if (!ring.Publish())
                ++lost;
        }
        done = true;
    });
    std::uint32_t received = 0;
    std::int64_t previous = -1;
    for (;;) {
        bool finished = done.load();
        TDataFrame* frame = ring.Next();
        if (!frame) {
            if (finished)
                break;
            std::this_thread::yield();
            continue;
        }
        ASSERT_GT(static_cast<std::int64_t>(frame->Cycles), previous);
        previous = frame->Cycles;
        for (float v : frame->Values)
            ASSERT_EQ(v, static_cast<float>(frame->Cycles));
        ++received;
    }
    writer.join();
    EXPECT_EQ(received + lost, Frames);
    EXPECT_GT(received, 0u);
}

} // namespace

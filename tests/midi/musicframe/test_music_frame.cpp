// The heart-song frame over in-memory MIDI ports and over none.
#include "midi/MemoryPortsFixture.h"

#include "midi/MSC_Out_Device.h"
#include "midi/musicframe/MusicFrameUnit.h"

#include "platform/core/Colors.h"

#include <QBarSeries>
#include <QBarSet>
#include <QPieSeries>
#include <QPieSlice>

#include <algorithm>

using namespace pulvex;
using namespace pulvex::test;

namespace {
class MusicFrame : public MemoryPortsFixture {};
}

TEST_F(MusicFrame, WithoutAnyPortTheFrameWorksSilently)
{
    TfrMusic frame;
    EXPECT_EQ(frame.OutHandle, Last_MIDI_Out_Handle);
    frame.resize(900, 500);
    const std::vector<int> rr = {730, 780, 810, 800};
    frame.LoadIVG(rr);
    EXPECT_EQ(frame.Song.Heart_Song.size(), 4u);
    EXPECT_EQ(frame.Series1->count(), 5);
    frame.LoadIVG({});
    EXPECT_EQ(frame.Series1->count(), 0);
}

TEST_F(MusicFrame, SpeaksThroughTheLastOpenedOutput)
{
    ports->addOutput(MemPort("First"));
    ports->addOutput(MemPort("Second"));
    Refresh();
    {
        TfrMusic frame;
        // Hidden, the frame leaves the ports (and the synthesizer's threads) closed.
        Pump();
        EXPECT_EQ(frame.OutHandle, 0u);
        EXPECT_TRUE(ports->sent("Second").empty());
        frame.show();
        EXPECT_NE(frame.OutHandle, 0u);
        EXPECT_EQ(frame.OutHandle, Last_MIDI_Out_Handle);
        frame.hide();
        frame.show(); // opened once
        Pump();
        const auto sent = ports->sent("Second");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent, (std::vector<Bytes>{{0xC0, 48}})); // program 48 on channel 1
        EXPECT_TRUE(ports->sent("First").empty());
    }
    Pump();
    // Closing sends the note-off of the last note (none played: note 0).
    EXPECT_EQ(ports->sent("Second").back(), (Bytes{0x80, 0, 0}));
}

TEST_F(MusicFrame, BeforeItHasASizeNothingBreaks)
{
    TfrMusic frame;
    frame.resize(0, 0);
    frame.FrameResize();
    const std::vector<int> rr(50, 1500);
    frame.LoadIVG(rr);
    frame.resize(120, 40); // narrower than the transport panel's ruler start
    frame.FrameResize();
    EXPECT_LE(frame.iSong_scroll->width(), 0);
    EXPECT_TRUE(frame.iSong_scroll->Bitmap.isNull());
    EXPECT_EQ(frame.LastRuler.texts.size(), 5);
}

TEST_F(MusicFrame, SlicesAndBarsTakeTheirColours)
{
    // Colours from "music.ini" are counted from 1; the pie's fifth slice (unison and
    // octave) takes the first, every other slice the next one after its own number.
    const TMusicColors saved = MusicColors;
    const uint32_t interval[5] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F};
    std::copy(std::begin(interval), std::end(interval), MusicColors.MusicIntervalColors);
    MusicColors.MusicMajorColor = 0x102030;
    MusicColors.MusicMinorColor = 0x405060;
    {
        TfrMusic frame;
        frame.resize(900, 500);
        const std::vector<int> rr = {730, 780, 810, 800, 760, 900};
        frame.LoadIVG(rr);
        const int colourOfSlice[5] = {2, 3, 4, 5, 1};
        const auto slices = frame.Series1->slices();
        ASSERT_EQ(slices.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(slices[i]->color(), ColorFromBGR(interval[colourOfSlice[i] - 1]))
                << "slice " << i + 1;
        const auto bars = frame.Series2->barSets();
        ASSERT_EQ(bars.size(), 2);
        EXPECT_EQ(bars[0]->color(), ColorFromBGR(0x102030));
        EXPECT_EQ(bars[1]->color(), ColorFromBGR(0x405060));
    }
    MusicColors = saved;
}

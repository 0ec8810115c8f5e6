#pragma once
// The heart song: one note per beat whose pitch falls as the RR interval grows,
// the consonance classes of consecutive notes and the triads they form, and the
// grand staff and song ruler as plain drawing data (no widgets: the frame only
// paints what these routines lay out).
#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pulvex {

struct TKIG_midi {
    int32_t val = 0;  // RR interval, ms
    int32_t time = 0; // end of the beat from the song's start, ms
    int32_t note = 0; // MIDI note 1..127
    int32_t int_ = 0; // |note - previous note| mod 12; 0 for the first beat
};

// The note of an RR interval in ms.
int NoteForInterval(int32_t val);

using TTriadTable = std::array<std::array<int, 3>, 20>; // rows 0..9 major, 10..19 minor
extern const std::array<TTriadTable, 3> TriadTables;

struct THeartSong {
    std::vector<TKIG_midi> Heart_Song;
    int MeanNote = 0;
    int MajorCount = 0;
    int MinorCount = 0;
    // Pie slices 1..5 (percent, one decimal) and the major / minor bars.
    std::array<double, 5> Intervals{};
    std::array<double, 2> Tonality{};

    void Load(std::span<const int> rr);
    int note_for_beat(int i) const { return NoteForInterval(Heart_Song[size_t(i)].val); }
    bool empty() const { return Heart_Song.empty(); }
};

// Adds the matches of one table to the two counts.
void count_triads(const std::vector<TKIG_midi>& song, const TTriadTable& table, int& major,
                  int& minor);

// Chart colours as $00BBGGRR: the five interval classes, the major and minor bars.
struct TMusicColors {
    uint32_t MusicIntervalColors[5] = {0xC80000, 0xC8, 0xC800, 0xC8C8, 0xC8C800};
    uint32_t MusicMajorColor = 0x8000;
    uint32_t MusicMinorColor = 0x80;
};

// ---- the staff as drawing data ----

struct TStaffLine {
    QLine line;
    int width = 1;
    bool dashed = false;
};

struct TStaffText {
    QPoint pos; // top-left, or top-right when rightAligned
    QString text;
    bool smaller = false; // one point below the picture's font
    bool rightAligned = false;
};

struct TStaffDrawing {
    int W = 0, H = 0;
    bool filled = false;             // white background over the whole picture
    QRect trebleClef, bassClef;      // stretch targets of the clef pictures
    QList<TStaffLine> lines;
    QList<QList<QPoint>> heads;      // closed outlines, pen width 2
    QList<TStaffText> texts;
};

struct TStaffGeometry {
    int W = 0, H = 0;
    int s = 0, c = 0, m = 0, k = 29;
    // The treble clef picture's width sets k; without a picture its usual 290.
    static TStaffGeometry For(int W, int H, int trebleWidth = 290);
    double PixelsPerSecond() const;
    int NoteX(double t) const;
    bool Drawable() const { return W > 0 && H > 0; }
};

void DrawStaff(TStaffDrawing& d, const TStaffGeometry& g, int meanNote, bool songEmpty);
void DrawNote(TStaffDrawing& d, const TStaffGeometry& g, int meanNote, int note, int index,
              double t);

// Beats from `first` while time - P < 12000 ms.
TStaffDrawing PageView(const THeartSong& song, const TStaffGeometry& g, int P, int first = 0);
// Beats from max(curBeat - 10, 0) to the second-to-last one at time - T + L,
// skipping those at 700 ms or less from the left edge.
TStaffDrawing FollowView(const THeartSong& song, const TStaffGeometry& g, int curBeat, int T,
                         int L);
// The playback cursor's x for a numerator of 290 (follow view) or 350 (resize).
int CursorX(const TStaffGeometry& g, int numerator);

// ---- the five-minute song ruler ----
struct TRulerDrawing {
    QList<QLine> lines;
    QList<TStaffText> texts;
};
QString FormatMinutes(const QString& format, int minutes);
TRulerDrawing DrawTimeRuler(int Wr, int Hr, const QString& strMinutes);
// Centre of the ruler knob for a song position, kept inside the ruler's margins.
int RulerKnobCentre(int Wr, int songTime);

} // namespace pulvex

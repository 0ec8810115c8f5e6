#pragma once
// The heart song: one note per beat whose pitch falls as the RR interval grows,
// the consonance classes of consecutive notes and the triads they form, and the
// grand staff and song ruler as plain drawing data (no widgets: the frame only
// paints what these routines lay out).
#include <QLine>
#include <QByteArray>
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
// False, and nothing drawn, when the note lies past the staff's right end.
bool DrawNote(TStaffDrawing& d, const TStaffGeometry& g, int meanNote, int note, int index,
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

// ---- playback ----

// Where the song is: the next beat to play and the song time in ms.
struct TPlayPosition {
    int CurBeat = 0;
    int SongTime = 0;
};

// What one playback step asks the frame to do.
struct TPlayStep {
    bool Stop = false;       // the song is over: stop as the stop button does
    bool FirstPage = false;  // show the first page with the cursor at CursorX
    bool Follow = false;     // move the ruler knob; follow view when FollowBeats
    bool FollowBeats = false;
    int CursorX = -1;        // -1: no cursor line
    int KnobLeft = 0;        // left edge of the ruler knob, from the ruler's left
    bool NoteOn = false;     // note-off of the sounding note, then a note-on of Note
    int Note = 0;
    int FollowBeat = 0;      // the CurBeat the follow view starts from
};

// Song time that each step adds, at either speed.
inline constexpr int kPlayStepMs = 30;

// One timer step: advances pos by 30 ms and says what to show and to sound.
// Beats left more than 70 ms behind (intervals shorter than a step, a seek
// past them) are passed over silently so the song keeps sounding.
TPlayStep PlaybackStep(const THeartSong& song, const TStaffGeometry& g, int Wr,
                       TPlayPosition& pos);

// What a seek on the ruler leaves on the staff.
struct TSeekResult {
    int A = 0;             // the limited position on the ruler
    int KnobLeft = 0;      // left edge of the knob, from the ruler's left
    bool Moved = false;    // the position changed (false: only the knob moves)
    bool Cleared = false;  // within the last 5 s: an empty staff
    TStaffDrawing Staff;   // otherwise the beats around the new position
    int CursorX = -1;
};

// A seek to X on a ruler of width Wr with a knob of knobWidth.
TSeekResult SeekSong(const THeartSong& song, const TStaffGeometry& g, int X, int Wr, int knobWidth,
                     TPlayPosition& pos);

// The volume slider: the knob's left edge (from the slider's left), the note
// velocity and the percentage shown for a mouse position x on the slider.
struct TVolumeSetting {
    int KnobLeft = 0;
    int Velocity = 0;
    int Percent = 0;
};
TVolumeSetting VolumeAt(int x, int sliderWidth, int knobWidth);
// The knob's left edge for a velocity (the frame starts at 102, "80%").
int VolumeKnobLeft(int velocity, int sliderWidth, int knobWidth);

// ---- exports ----

// Ticks of a beat in the MIDI file: about 10.42 ms each, 1..127.
int MidiDuration(int32_t val);
// The MIDI file of the song: format 1, one track, division 96, a fixed tempo.
QByteArray HeartSongMidiFile(const THeartSong& song, uint8_t program);
// The chosen name, with ".midi" unless its extension is already that (any case).
QString MidiFileName(const QString& chosen);
// The chosen name, with ".rtf" unless its first ".rtf" closes it (case counts).
QString NotesFileName(const QString& chosen);
// Writes the song's MIDI file as a whole: when that fails an old file stays as it was.
bool SaveHeartSongMidiFile(const QString& fileName, const THeartSong& song, uint8_t program,
                           QString* error = nullptr);

// Size of the staff the notes pages are drawn on, whatever the window's width,
// and the part of it that each 600x108 page picture shows.
inline constexpr int kNotesStaffWidth = 782;
inline constexpr int kNotesStaffHeight = 145;
inline constexpr QRect kNotesPageSource{QPoint(2, 2), QPoint(780, 143)};
inline constexpr int kNotesPageWidth = 600;
inline constexpr int kNotesPageHeight = 108;

// The 12-second pages of the notes document; the last beat is never drawn. A
// beat too far from the page before to fit (an interval of 12 s or more)
// starts a page of its own.
QList<TStaffDrawing> NotesPages(const THeartSong& song, int trebleWidth = 290);

} // namespace pulvex

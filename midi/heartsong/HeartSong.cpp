/*
 * Turns a list of RR intervals into a heart song of one MIDI note per beat, then derives the
 * consonance percentages, the triad counts and the mean note that decides the staff's octave
 * shift. The staff, ruler, playback, seek and volume routines take a THeartSong and a
 * TStaffGeometry and fill plain drawing or result structs, which the frame only paints and plays.
 * Playback and seeking share a TPlayPosition: PlaybackStep advances it by 30 ms per call and
 * SeekSong resets it. Load must run before any view or export, since all of them read Heart_Song
 * and MeanNote.
 */
#include "midi/heartsong/HeartSong.h"

#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"

#include <algorithm>
#include <cstdlib>

namespace pulvex {

namespace {

// Rounds through RoundHalfEven and truncates the result to int.
int Round(double x) { return int(RoundHalfEven(x)); }

// Floor division: a note shifted 36 down can fall below zero, and its octave
// and pitch class must still name a real staff position.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// With FloorDiv, -5 gives octave -1 and pitch class -5 - (-12) = 7, where C++'s / and % would give
// 0 and -5.
int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

// Indexed by pitch class and added, in line spacings, to a head's height in DrawNote; each class
// marked in kSharp has the same offset as the class before it, so a sharped note shares that head
// position and only gains the sign.
const double kPitchOffset[12] = {0, 0, -0.5, -0.5, -1, -1.5, -1.5, -2, -2, -2.5, -2.5, -3};
// Pitch classes that DrawNote draws with a four-stroke sharp sign.
const bool kSharp[12] = {false, true, false, true, false, false,
                         true, false, true, false, true, false};

// Moves every note three octaves up when the mean note is below 40 and down when it is above 87,
// the same thresholds at which DrawStaff draws its octave mark; only the drawing is shifted, and
// the MIDI export keeps the unshifted note.
int ShiftedNote(int note, int meanNote)
{
    if (meanNote < 40)
        return note + 36;
    if (meanNote > 87)
        return note - 36;
    return note;
}

} // namespace

int NoteForInterval(int32_t val)
{
    // Rounds 140 - val / 10 and clamps it to 1..127: an 800 ms interval gives 140 - 80 = 60, 500
    // ms gives 90, and very long intervals stop at 1.
    return std::clamp(Round(val * -0.1 + 80 + 60), 1, 127);
}

// Kept as they have always been, including rows that are not the triads their
// half names: the counts users know depend on them.
const std::array<TTriadTable, 3> TriadTables = {{
    {{{67, 64, 60}, {62, 66, 69}, {64, 68, 71}, {65, 69, 72}, {67, 71, 74},
      {69, 73, 76}, {71, 74, 78}, {70, 74, 77}, {63, 67, 70}, {68, 72, 75},
      {69, 72, 69}, {71, 74, 78}, {61, 65, 68}, {62, 65, 69}, {64, 67, 71},
      {66, 69, 73}, {68, 71, 75}, {68, 70, 74}, {60, 63, 67}, {65, 68, 72}}},
    {{{67, 62, 59}, {69, 64, 61}, {71, 66, 63}, {72, 69, 64}, {74, 69, 66},
      {76, 71, 68}, {78, 72, 70}, {77, 72, 69}, {70, 75, 62}, {75, 70, 67},
      {76, 71, 68}, {78, 73, 70}, {68, 63, 60}, {69, 64, 61}, {71, 66, 63},
      {73, 70, 65}, {75, 70, 61}, {74, 69, 66}, {67, 62, 59}, {72, 67, 64}}},
    {{{69, 65, 60}, {71, 67, 62}, {73, 69, 64}, {74, 70, 65}, {76, 72, 67},
      {78, 74, 69}, {80, 76, 71}, {79, 75, 70}, {72, 68, 63}, {76, 73, 68},
      {77, 74, 69}, {79, 76, 71}, {69, 66, 61}, {70, 67, 62}, {72, 69, 64},
      {74, 71, 66}, {76, 73, 68}, {75, 72, 68}, {68, 65, 60}, {73, 70, 65}}},
}};

// Slides a window of three consecutive notes over the song and compares their pitch classes with
// each row, forwards and reversed; each matching row adds one, rows 0..9 to major and 10..19 to
// minor, and songs under three notes add nothing.
void count_triads(const std::vector<TKIG_midi>& song, const TTriadTable& table, int& major,
                  int& minor)
{
    const int n = int(song.size());
    for (int i = 0; i + 2 < n; ++i) {
        const int a = song[size_t(i)].note % 12, b = song[size_t(i) + 1].note % 12,
                  c = song[size_t(i) + 2].note % 12;
        for (size_t r = 0; r < table.size(); ++r) {
            const int ra = table[r][0] % 12, rb = table[r][1] % 12, rc = table[r][2] % 12;
            if ((a == ra && b == rb && c == rc) || (a == rc && b == rb && c == ra))
                ++(r < 10 ? major : minor);
        }
    }
}

namespace {

// How often each triple of pitch classes matches over the three tables, counted once: a
// day's song then looks each of its triples up instead of comparing it with sixty rows.
struct TTriadCounts {
    // Indexed by (a * 12 + b) * 12 + c for the pitch classes of three consecutive notes, summed
    // over all three tables.
    std::array<uint8_t, 12 * 12 * 12> major{}, minor{};
};

const TTriadCounts& TriadCounts()
{
    // Built once on first use as a function-local static, which C++ initialises thread-safely; a
    // cell holds exactly what count_triads would add for that triple over the three tables, since
    // a row can match both ways only when ra == rc.
    static const TTriadCounts counts = [] {
        TTriadCounts c;
        for (const TTriadTable& table : TriadTables)
            for (size_t r = 0; r < table.size(); ++r) {
                const int ra = table[r][0] % 12, rb = table[r][1] % 12, rc = table[r][2] % 12;
                auto& to = r < 10 ? c.major : c.minor;
                ++to[size_t((ra * 12 + rb) * 12 + rc)];
                // A row matches its reverse too, but a row that reads the same both ways once.
                if (ra != rc)
                    ++to[size_t((rc * 12 + rb) * 12 + ra)];
            }
        return c;
    }();
    return counts;
}

} // namespace

void THeartSong::Load(std::span<const int> rr)
{
    // Every derived field is reset first, so an empty list leaves zero percentages and MeanNote 0
    // rather than the previous song's values.
    Heart_Song.clear();
    Intervals = {};
    Tonality = {};
    MajorCount = MinorCount = 0;
    MeanNote = 0;
    const size_t n = rr.size();
    if (n == 0)
        return;
    Heart_Song.resize(n);
    std::array<int64_t, 12> classes{};
    // Each beat's time is the running sum of the intervals; int_ is the absolute note step folded
    // into 0..11, and the first beat counts as a step of 0 in classes.
    for (size_t i = 0; i < n; ++i) {
        TKIG_midi& b = Heart_Song[i];
        b.val = rr[i];
        b.note = NoteForInterval(b.val);
        if (i == 0) {
            b.time = b.val;
            b.int_ = 0;
        } else {
            b.time = Heart_Song[i - 1].time + b.val;
            b.int_ = std::abs(b.note - Heart_Song[i - 1].note) % 12;
        }
        ++classes[size_t(b.int_)];
    }
    // The last beat's time is the sum of all intervals, so time / n is the mean interval put
    // through NoteForInterval's formula, here clamped to 0..127: intervals of 700 and 900 ms sum
    // to 1600, a mean of 800, MeanNote 60.
    MeanNote = std::clamp(Round(Heart_Song.back().time * -0.1 / double(n) + 80 + 60), 0, 127);

    // A share of all n beats to one decimal: 1 of 3 beats gives round(333.3) = 333, then 33.3.
    auto percent = [n](int64_t count) { return Round(1000.0 * double(count) / double(n)) / 10.0; };
    // Each of the twelve steps falls in exactly one of the five slices, so the slices add up to
    // about 100 after rounding.
    Intervals[0] = percent(classes[1] + classes[2] + classes[6] + classes[10] + classes[11]);
    Intervals[1] = percent(classes[5] + classes[7]);
    Intervals[2] = percent(classes[4] + classes[9]);
    Intervals[3] = percent(classes[3] + classes[8]);
    Intervals[4] = percent(classes[0]);

    const TTriadCounts& triads = TriadCounts();
    // Triples start at each beat that has two more after it, so songs of fewer than three beats
    // leave both counts 0.
    for (size_t i = 0; i + 2 < n; ++i) {
        const int a = Heart_Song[i].note % 12, b = Heart_Song[i + 1].note % 12,
                  c = Heart_Song[i + 2].note % 12;
        if (a < 0 || b < 0 || c < 0)
            continue;
        const size_t at = size_t((a * 12 + b) * 12 + c);
        MajorCount += triads.major[at];
        MinorCount += triads.minor[at];
    }
    const int all = MajorCount + MinorCount;
    // With no matched triple both Tonality bars stay 0 instead of dividing by zero.
    if (all > 0) {
        Tonality[0] = Round(1000.0 * MajorCount / all) / 10.0;
        Tonality[1] = Round(1000.0 * MinorCount / all) / 10.0;
    }
}

// s is the line spacing and c the staff's middle; the notes pages' 782x145 with a 290-wide treble
// picture give s = 4, c = 72, m = 19 and k = 29.
TStaffGeometry TStaffGeometry::For(int W, int H, int trebleWidth)
{
    TStaffGeometry g;
    g.W = W;
    g.H = H;
    g.s = H / 30;
    g.c = H / 2;
    g.m = W / 40;
    g.k = trebleWidth / 10;
    return g;
}

// Divides the width left after k and a W / 20 margin by 12.5 seconds: W = 782 and k = 29 give (782
// - 39 - 29) / 12.5 = 57.12 px per second.
double TStaffGeometry::PixelsPerSecond() const { return (W - W / 20 - k) / 12.5; }

int TStaffGeometry::NoteX(double t) const
{
    // t is in ms from the view's start: at 57.12 px/s with k + m = 48, t = 12000 lands at 48 + 685
    // = 733, inside the 743 limit DrawNote checks.
    return k + m + Round(t * PixelsPerSecond() / 1000);
}

void DrawStaff(TStaffDrawing& d, const TStaffGeometry& g, int meanNote, bool songEmpty)
{
    const int s = g.s, c = g.c, m = g.m, W = g.W;
    // Replaces whatever d held: four "4" labels, both clef frames, ten staff lines (j = -5..5
    // without the middle one, five per staff) and a left bar per staff.
    d = TStaffDrawing{};
    d.W = g.W;
    d.H = g.H;
    d.filled = true;
    for (int y : {c - 5 * s - 1, c - 3 * s - 1, c + 3 * s - 1, c + s - 1})
        d.texts.append({QPoint(m + 35, y), QStringLiteral("4"), true, false});
    // The clef frames are 4 and 6.5 line spacings high, with widths scaled from those heights by
    // fixed ratios.
    d.bassClef = QRect(m - s / 2, Round(c + s / 2.5), Round(4 * s * 290 / 217.0), 4 * s);
    d.trebleClef = QRect(m - s / 2, c - 6 * s, Round(6.5 * s * 290 / 376), Round(6.5 * s));
    for (int j = -5; j <= 5; ++j)
        if (j != 0)
            d.lines.append({QLine(m, c + j * s, W - m, c + j * s)});
    d.lines.append({QLine(m, c - 5 * s, m, c - s)});
    d.lines.append({QLine(m, c + s, m, c + 5 * s)});
    // An empty song gets the bare staff without the octave mark.
    if (songEmpty)
        return;
    // A dashed bracket nine to eleven spacings from the middle: dir 1 puts it below the bass staff
    // for low songs shifted up, -1 above the treble staff for high songs shifted down.
    auto mark = [&](int dir) {
        d.lines.append({QLine(m + 50, c + dir * 9 * s, m + 50, c + dir * 11 * s), 1, true});
        d.lines.append({QLine(m + 50, c + dir * 11 * s, W - m, c + dir * 11 * s), 1, true});
        d.texts.append({QPoint(m + 35, c + dir * 9 * s), QStringLiteral("24"), false, false});
    };
    if (meanNote < 40)
        mark(1);
    else if (meanNote > 87)
        mark(-1);
}

bool DrawNote(TStaffDrawing& d, const TStaffGeometry& g, int meanNote, int note, int index,
              double t)
{
    const int s = g.s, c = g.c, W = g.W;
    const int n = ShiftedNote(note, meanNote);
    const int x = g.NoteX(t);
    // Checked before anything is appended, so a note past the end leaves d untouched and callers
    // can use the false return to stop.
    if (x > W - W / 20)
        return false;
    const int p = FloorMod(n, 12), o = FloorDiv(n, 12);
    // With s = 4, note 60 (o = 5, p = 0) sits half a spacing below the middle at c + 2 and note 71
    // (p = 11) at (-3 + 0.5) * 4 = c - 10; each octave up lifts the head 3.5 spacings.
    const int y = Round(((5 - o) * 3.5 + kPitchOffset[p] + 0.5) * s) + c;
    const int g2 = s / 2;
    // A bar line across both staves three spacings left of every even beat from the third one on.
    if (index % 2 == 0 && index >= 2)
        d.lines.append({QLine(x - 3 * s, c - 5 * s, x - 3 * s, c + 5 * s)});
    if (kSharp[p]) {
        d.lines.append({QLine(x - g2 - 4, y - 2 * s, x - g2 - 4, y + g2 + 1)});
        d.lines.append({QLine(x - s - 5, y - 2 * s + g2, x - s - 5, y + s + 1)});
        d.lines.append({QLine(x - s - 6, y - g2, x - g2 - 1, y - s)});
        d.lines.append({QLine(x - s - 6, y + 2, x - g2 - 2, y - g2 + 2)});
    }
    // The head is a closed outline that starts and ends at (x, y) and slants up to the right.
    d.heads.append({QPoint(x, y), QPoint(x - g2, y - s / 3), QPoint(x + g2, y - s),
                    QPoint(x + 3 * s / 4, y - g2), QPoint(x, y)});
    // Stem up on the right side for 60..70 and for 48 and below, down on the left side otherwise.
    if ((n >= 60 && n <= 70) || n <= 48) {
        const int sx = x + g2 + s / 4;
        d.lines.append({QLine(sx, y - s, sx, y - 5 * s)});
    } else {
        const int sx = x - g2 - s / 4 + 1;
        d.lines.append({QLine(sx, y - s / 4, sx, y + 4 * s)});
    }
    const int w = 4 * s / 3;
    // Notes 60 and 61 get the single ledger line between the staves.
    if (n == 60 || n == 61)
        d.lines.append({QLine(x + w, y - g2, x - w, y - g2)});
    // On a picture too low for a line spacing the ledger lines would never end.
    if (s <= 0)
        return true;
    // Below 41, ledger lines every spacing from the bass staff's bottom line down to the head;
    // above 80, the same upwards from the treble staff's top line.
    if (n < 41)
        for (int h = c + 5 * s; h < y + s; h += s)
            d.lines.append({QLine(x + w, h, x - w, h)});
    if (n > 80)
        for (int h = c - 5 * s; h > y - s; h -= s)
            d.lines.append({QLine(x + w, h, x - w, h)});
    return true;
}

TStaffDrawing PageView(const THeartSong& song, const TStaffGeometry& g, int P, int first)
{
    TStaffDrawing d;
    DrawStaff(d, g, song.MeanNote, song.empty());
    const int n = int(song.Heart_Song.size());
    // Beats are drawn at time - P until the first one 12 s or more after P; the pitch comes from
    // note_for_beat, that is from val rather than the stored note.
    for (int i = std::max(first, 0); i < n; ++i) {
        const int t = song.Heart_Song[size_t(i)].time - P;
        if (t >= 12000)
            break;
        DrawNote(d, g, song.MeanNote, song.note_for_beat(i), i, t);
    }
    return d;
}

int CursorX(const TStaffGeometry& g, int numerator)
{
    // k + m plus numerator / 809 of the width: W = 782 and 290 give round(280.3) = 280.
    return g.k + g.m + Round(g.W * double(numerator) / 809);
}

QString FormatMinutes(const QString& format, int minutes)
{
    QString out = format;
    // Replaces each "%d"; a format without one comes back unchanged.
    out.replace(QStringLiteral("%d"), QString::number(minutes));
    return out;
}

TRulerDrawing DrawTimeRuler(int Wr, int Hr, const QString& strMinutes)
{
    TRulerDrawing r;
    // Baseline at a third of the height, and six ticks splitting the space between the W / 40
    // margins into five equal parts; ticks 1..5 are labelled with their minute, right-aligned
    // below, and tick 0 has no label.
    const int m = Wr / 40, h = Hr / 3, q = Hr / 10;
    r.lines.append(QLine(m, h, Wr - m, h));
    for (int j = 0; j <= 5; ++j) {
        const int x = m + (Wr - 2 * m) * j / 5;
        r.lines.append(QLine(x, h - 2 * q, x, h + 2 * q));
        if (j >= 1)
            r.texts.append({QPoint(x, h + 2 * q), FormatMinutes(strMinutes, j), false, true});
    }
    return r;
}

int RulerKnobCentre(int Wr, int songTime)
{
    const int m = Wr / 40;
    // Maps songTime over the 300000 ms ruler onto Wr - Wr / 20 pixels: Wr = 400 and 150000 ms give
    // 190, which the clamp keeps within 10..390.
    const int x = Round((Wr - Wr / 20) * double(songTime) / 300000);
    // A ruler narrower than its margins (the frame before it has a size) has
    // crossed limits; the knob then stays at the ruler's start.
    if (Wr - m < m)
        return m;
    return std::clamp(x, m, Wr - m);
}

} // namespace pulvex

namespace pulvex {

namespace {

// The beats of the follow view for position T with look-back L; atPage puts
// them at their own time instead (a seek near the ruler's start).
void DrawFollowBeats(TStaffDrawing& d, const THeartSong& song, const TStaffGeometry& g,
                     int curBeat, int T, int L, bool atPage)
{
    const int n = int(song.Heart_Song.size());
    // Nothing is drawn once curBeat reaches the second-to-last beat, and the loop ends before the
    // last one, so the song's final beat never shows here.
    if (curBeat >= n - 1)
        return;
    // Later beats lie further right, so the first past the staff's end ends the
    // loop: a step costs the notes on the staff, not the rest of a day's song.
    const bool rightward = g.PixelsPerSecond() >= 0;
    for (int i = std::max(curBeat - 10, 0); i <= n - 2; ++i) {
        const int time = song.Heart_Song[size_t(i)].time;
        // With L = 5000 the beat at T lands five seconds into the view; earlier beats from ten
        // back are drawn unless within 700 ms of the left edge.
        const int t = time - T + L;
        if (t <= 700)
            continue;
        // atPage places each beat at its own song time, as on the first page, instead of relative
        // to T.
        if (!DrawNote(d, g, song.MeanNote, song.note_for_beat(i), i, atPage ? time : t) && rightward)
            break;
    }
}

} // namespace

TStaffDrawing FollowView(const THeartSong& song, const TStaffGeometry& g, int curBeat, int T,
                         int L)
{
    TStaffDrawing d;
    DrawStaff(d, g, song.MeanNote, song.empty());
    DrawFollowBeats(d, song, g, curBeat, T, L, false);
    return d;
}

TPlayStep PlaybackStep(const THeartSong& song, const TStaffGeometry& g, int Wr,
                       TPlayPosition& pos)
{
    TPlayStep r;
    const int n = int(song.Heart_Song.size());
    if (n == 0)
        return r;
    // The 30 ms is added before any check, so the first call already looks at 30 ms; the song
    // stops once that time passes the last beat's end.
    pos.SongTime += kPlayStepMs;
    if (pos.CurBeat > n - 1 || song.Heart_Song.back().time < pos.SongTime) {
        r.Stop = true;
        return r;
    }
    // Only one note starts per step, so without this a beat left behind (short
    // intervals, a seek past it) would hold every later beat back for good.
    while (pos.CurBeat < n - 1 && song.Heart_Song[size_t(pos.CurBeat)].time < pos.SongTime - 70)
        ++pos.CurBeat;
    // For the first five seconds the cursor crosses the page at 1 px per 17 ms: SongTime 3030
    // gives k + m + 176.
    if (pos.SongTime < 5000) {
        r.FirstPage = true;
        r.CursorX = g.k + g.m + Round((pos.SongTime - 30) / 17.0);
    } else {
        // After that the knob follows the song, and while beats before the last remain the cursor
        // stays at CursorX(g, 290) and the frame redraws the follow view from FollowBeat.
        r.Follow = true;
        r.KnobLeft = RulerKnobCentre(Wr, pos.SongTime);
        if (pos.CurBeat < n - 1) {
            r.FollowBeats = true;
            r.FollowBeat = pos.CurBeat;
            r.CursorX = CursorX(g, 290);
        }
    }
    // Sounds the current beat when it lies within 70 ms of the song time, at most one per step;
    // the last beat is never sounded, since CurBeat must stay below n - 1.
    if (pos.CurBeat < n - 1
        && std::abs(pos.SongTime - song.Heart_Song[size_t(pos.CurBeat)].time) <= 70) {
        r.NoteOn = true;
        r.Note = song.note_for_beat(pos.CurBeat);
        ++pos.CurBeat;
    }
    return r;
}

TSeekResult SeekSong(const THeartSong& song, const TStaffGeometry& g, int X, int Wr, int knobWidth,
                     TPlayPosition& pos)
{
    TSeekResult r;
    // a is X less the ruler margin, limited to 1..high; when high is below 1, high wins.
    int a = X - Wr / 40;
    if (a < 1)
        a = 1;
    const int high = Wr - knobWidth / 2 - Wr / 40 - 12;
    if (a > high)
        a = high;
    r.A = a;
    r.KnobLeft = a + knobWidth / 2;
    // The ruler's pixel width for 300000 ms, the same scale RulerKnobCentre uses.
    const int span = Wr - Wr / 20;
    // Nothing to seek in, or a ruler too narrow to stand for any time.
    if (song.empty() || span <= 0)
        return r;
    r.Moved = true;
    DrawStaff(r.Staff, g, song.MeanNote, song.empty());
    // int64_t keeps a * 300000 from overflowing int on wide rulers; Wr = 400 (span 380) and a =
    // 190 give 150000 ms.
    pos.SongTime = int(int64_t(a) * 300000 / span);
    pos.CurBeat = 0;
    const std::vector<TKIG_midi>& beats = song.Heart_Song;
    // Within 5 s of the last beat's end the staff stays empty and CurBeat stays 0.
    if (pos.SongTime >= beats.back().time - 5000) {
        r.Cleared = true;
        return r;
    }
    // SongTime lies below the last beat's time here, so some beat always qualifies; the position
    // snaps back to the time of the beat before it and makes that beat current, or to 0 when the
    // first beat already qualifies.
    const auto at = std::find_if(beats.begin(), beats.end(),
                                 [&](const TKIG_midi& b) { return b.time >= pos.SongTime; });
    const int first = int(at - beats.begin());
    if (first == 0) {
        pos.SongTime = 0;
    } else {
        pos.CurBeat = first - 1;
        pos.SongTime = beats[size_t(pos.CurBeat)].time;
    }
    // For a up to 8 the cursor moves along the first page in proportion, a = 1 giving k + m, and
    // the beats are drawn at their own times.
    const bool atPage = a <= 8;
    r.CursorX = atPage ? g.k + g.m + Round(g.W * 290.0 / 809 * (a - 1) / 9) : CursorX(g, 290);
    DrawFollowBeats(r.Staff, song, g, pos.CurBeat, pos.SongTime, 5000, atPage);
    return r;
}

namespace {
constexpr int kVolumeStart = 55; // where the slider's wedge begins
// The wedge's pixel range from kVolumeStart: width 200 and knob 20 give 200 - 55 - 10 + 4 = 139.
int VolumeSpan(int sliderWidth, int knobWidth) { return sliderWidth - kVolumeStart - knobWidth / 2 + 4; }
} // namespace

TVolumeSetting VolumeAt(int x, int sliderWidth, int knobWidth)
{
    const int span = VolumeSpan(sliderWidth, knobWidth);
    // x is clamped to exactly the range span covers, so velocity runs 0..127 and percent 0..100
    // across it; with span 139, x = 124 gives round(63.04) = 63 and round(49.6) = 50.
    x = std::min(std::max(x, kVolumeStart), sliderWidth - knobWidth / 2 + 4);
    TVolumeSetting v;
    v.KnobLeft = x - knobWidth / 2;
    // A span of zero or less leaves velocity and percent at 0.
    if (span > 0) {
        v.Velocity = std::clamp(Round((x - kVolumeStart) * 127.0 / span), 0, 127);
        v.Percent = std::clamp(Round((x - kVolumeStart) * 100.0 / span), 0, 100);
    }
    return v;
}

int VolumeKnobLeft(int velocity, int sliderWidth, int knobWidth)
{
    // The inverse of VolumeAt's knob position: velocity 63 with span 139 gives 55 + 69 - 10 = 114,
    // the KnobLeft that VolumeAt gives for x = 124.
    return kVolumeStart + Round(VolumeSpan(sliderWidth, knobWidth) * velocity / 127.0) - knobWidth / 2;
}

// 800 ms gives round(77.52) = 78 ticks; the cap at 127 keeps the delta time a single-byte MIDI
// variable-length quantity.
int MidiDuration(int32_t val) { return std::clamp(Round(val / 10.32), 1, 127); }

QByteArray HeartSongMidiFile(const THeartSong& song, uint8_t program)
{
    const int n = int(song.Heart_Song.size());
    auto be32 = [](QByteArray& b, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.append(char((v >> shift) & 0xFF));
    };
    QByteArray b;
    // The 68 fixed bytes are the 14 of the header chunk, the 8 of the track chunk header and the
    // 46 counted in the track length.
    b.reserve(68 + 8 * n);
    b.append("MThd", 4);
    be32(b, 6);
    b.append("\x00\x01\x00\x01\x00\x60", 6);
    b.append("MTrk", 4);
    // 46 sums the fixed events: 22 for the text event, 10 for the track name, 3 for the program
    // change, 7 for the tempo and 4 for the end of track.
    be32(b, uint32_t(46 + 8 * n));
    b.append("\x00\xFF\x01\x12", 4);
    b.append("Marvend Heart Song", 18);
    b.append("\x00\xFF\x03\x06", 4);
    b.append("Cardio", 6);
    b.append("\x00\xC0", 2);
    // Masked to seven bits, since MIDI data bytes must stay below 128.
    b.append(char(program & 0x7F));
    b.append("\x00\xFF\x51\x03\x0F\x42\x40", 7);
    for (const TKIG_midi& beat : song.Heart_Song) {
        // Each beat is a note-on at full velocity right after the previous event, then a note-off
        // of the same note MidiDuration ticks later; the note comes from val, unshifted.
        const char nn = char(NoteForInterval(beat.val));
        const char beatBytes[8] = {0, char(0x90), nn, 0x7F, char(MidiDuration(beat.val)),
                                   char(0x80), nn, 0};
        b.append(beatBytes, 8);
    }
    b.append("\x00\xFF\x2F\x00", 4);
    return b;
}

bool SaveHeartSongMidiFile(const QString& fileName, const THeartSong& song, uint8_t program,
                           QString* error)
{
    return WriteWholeFile(fileName, HeartSongMidiFile(song, program), error, kKeepFileMode);
}

QString MidiFileName(const QString& chosen)
{
    // The dot counts only when no '/' follows it: "a.midi/song" becomes "a.midi/song.midi",
    // "song.MIDI" stays, and "song.mid" becomes "song.mid.midi".
    const qsizetype dot = chosen.lastIndexOf(u'.');
    const bool hasExt = dot >= 0 && chosen.indexOf(u'/', dot) < 0
                        && chosen.mid(dot).compare(QLatin1String(".midi"), Qt::CaseInsensitive) == 0;
    return hasExt ? chosen : chosen + QStringLiteral(".midi");
}

QString NotesFileName(const QString& chosen)
{
    // Only the first ".rtf" counts, case-sensitively: "a.rtf" stays, while "a.RTF" and "a.rtf.rtf"
    // both get another ".rtf".
    const qsizetype at = chosen.indexOf(QLatin1String(".rtf"));
    return at >= 0 && at == chosen.size() - 4 ? chosen : chosen + QStringLiteral(".rtf");
}

QList<TStaffDrawing> NotesPages(const THeartSong& song, int trebleWidth)
{
    QList<TStaffDrawing> pages;
    // Uses the fixed 782x145 geometry; each page holds the beats less than 12 s after P, and, as
    // in the follow view, the last beat is left out.
    const TStaffGeometry g = TStaffGeometry::For(kNotesStaffWidth, kNotesStaffHeight, trebleWidth);
    const std::vector<TKIG_midi>& beats = song.Heart_Song;
    const int n = int(beats.size());
    int i = 0, P = 0;
    while (i < n - 1) {
        // A beat that no 12-second page from P reaches starts its own page;
        // otherwise the loop would make empty pages for ever.
        if (beats[size_t(i)].time - P >= 12000)
            P = beats[size_t(i)].time;
        TStaffDrawing d;
        DrawStaff(d, g, song.MeanNote, false);
        int last = i;
        while (i < n - 1 && beats[size_t(i)].time - P < 12000) {
            DrawNote(d, g, song.MeanNote, std::clamp(int(beats[size_t(i)].note), 0, 127), i,
                     beats[size_t(i)].time - P);
            last = i++;
        }
        // The next page measures from the last beat drawn here, so that beat's time becomes its
        // left edge at t = 0.
        P = beats[size_t(last)].time;
        pages.append(std::move(d));
    }
    return pages;
}

} // namespace pulvex

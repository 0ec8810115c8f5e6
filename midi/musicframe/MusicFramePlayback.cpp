// The frame's transport, volume slider and instrument menu.
#include "midi/musicframe/MusicFrameArt.h"
#include "midi/musicframe/MusicFrameUnit.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace pulvex {

// Releases the note last started in TimerMidiTimer. Status 0x80 with a zero low nibble is a
// note-off on the first MIDI channel, and the mask keeps the key a 7-bit data byte.
void TfrMusic::send_note_off()
{
    SendShort(0x80, uint8_t(CurrentNote & 0x7F), 0);
}

// The mask keeps the program within 0..127, e.g. 130 becomes 2, which is also the index range of
// Instrument_Names. A program change carries one data byte, so the third byte is sent as 0.
void TfrMusic::SetInstrument(int program)
{
    CurrentProgram = uint8_t(program & 0x7F);
    SendShort(0xC0, CurrentProgram, 0);
    Label2->setText(sInstruments + u' ' + Instrument_Names[CurrentProgram]);
}

// Builds sixteen submenus of eight programs, section k holding programs 8k to 8k+7. The names come
// from LoadLang, which must run first. Each item stores its program as data so that
// PopupMenu1Popup can tick it.
void TfrMusic::BuildInstrumentMenu()
{
    PopupMenu1 = new QMenu(this);
    for (int k = 0; k < 16; ++k) {
        QMenu* section = PopupMenu1->addMenu(Section_Names[k]);
        section->menuAction()->setCheckable(true);
        for (int program = 8 * k; program < 8 * k + 8; ++program) {
            QAction* item = section->addAction(Instrument_Names[program]);
            item->setCheckable(true);
            item->setData(program);
            connect(item, &QAction::triggered, this,
                    [this, program] { InstrumentItemClick(program); });
        }
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrMusic::PopupMenu1Popup);
}

void TfrMusic::btnChooseInstrumentClick()
{
    PopupMenu1->popup(QCursor::pos());
}

// Runs before each showing. It ticks section CurrentProgram / 8 and the item whose data equals
// CurrentProgram, so program 48 ticks section 6. Every other item is unticked explicitly, because
// the items share no exclusive group.
void TfrMusic::PopupMenu1Popup()
{
    const QList<QAction*> sections = PopupMenu1->actions();
    for (int k = 0; k < sections.size(); ++k) {
        sections[k]->setChecked(k == CurrentProgram / 8);
        if (QMenu* section = sections[k]->menu())
            for (QAction* item : section->actions())
                item->setChecked(item->data().toInt() == CurrentProgram);
    }
}

void TfrMusic::InstrumentItemClick(int tag)
{
    SetInstrument(tag);
}

void TfrMusic::reg_vol2MouseDown(QPoint)
{
    VolumeDragging = true;
}
void TfrMusic::reg_vol2MouseUp(QPoint)
{
    VolumeDragging = false;
}

void TfrMusic::reg_vol2MouseMove(QPoint p)
{
    if (!VolumeDragging)
        return;
    // The knob is a sibling of the slider, so its left edge from VolumeAt, relative to the slider,
    // is shifted by reg_vol's x. The new velocity takes effect at the next note-on; a sounding
    // note keeps its own.
    const TVolumeSetting v = VolumeAt(p.x(), reg_vol->width(), vol_pos->width());
    vol_pos->move(reg_vol->x() + v.KnobLeft, vol_pos->y());
    NoteVelocity = v.Velocity;
    ShowVolumeText(v.Percent);
}

void TfrMusic::ShowVolumeText(int percent)
{
    Label4->setText(sSoundLevel + u' ' + QString::number(percent) + u'%');
    reg_vol->setToolTip(Label4->text());
    // The mouse area lies over the slider, so the hint shows where the mouse is.
    reg_vol2->setToolTip(Label4->text());
}

// Pause keeps CurBeat and SongTime, so play resumes where it stopped. PlayStarted stays set, which
// makes FrameResize draw the follow view with its cursor.
void TfrMusic::btnPlayPauseClick()
{
    if (Playing) {
        TimerMidi->stop();
        Playing = false;
        send_note_off();
        btnPlayPause->setIcon(MusicIcon(TMusicIcon::Play));
    } else {
        TimerMidi->start();
        Playing = true;
        PlayStarted = true;
        btnPlayPause->setIcon(MusicIcon(TMusicIcon::Pause));
    }
}

void TfrMusic::btnPlaySpeedClick()
{
    if (FastPlay) {
        TimerMidi->setTimerType(Qt::CoarseTimer);
        TimerMidi->setInterval(30);
        FastPlay = false;
        btnPlaySpeed->setIcon(MusicIcon(TMusicIcon::NormalSpeed));
    } else {
        // Six steps in the time of one: a coarse timer would drift by a step's length.
        TimerMidi->setTimerType(Qt::PreciseTimer);
        TimerMidi->setInterval(5);
        FastPlay = true;
        btnPlaySpeed->setIcon(MusicIcon(TMusicIcon::FastSpeed));
    }
}

// Also reached when the song ends and from LoadIVG. Unlike pause, it rewinds to the start, moves
// the ruler knob back and redraws the first page.
void TfrMusic::btnStopClick()
{
    TimerMidi->stop();
    Playing = false;
    send_note_off();
    btnPlayPause->setIcon(MusicIcon(TMusicIcon::Play));
    SongTime = 0;
    CurBeat = 0;
    PlaceRulerKnob();
    ShowStaff(PageView(Song, StaffGeometry(), 0));
}

void TfrMusic::TimerMidiTimer()
{
    // A timeout already queued when the timer was stopped finds it inactive and does nothing.
    if (!TimerMidi->isActive() || Song.empty())
        return;
    TPlayPosition pos{CurBeat, SongTime};
    const TStaffGeometry g = StaffGeometry();
    const TPlayStep step = PlaybackStep(Song, g, iSong_scroll->width(), pos);
    // SongTime is stored before the stop check, while CurBeat changes only after the staff has
    // been drawn from this step.
    SongTime = pos.SongTime;
    if (step.Stop) {
        btnStopClick();
        return;
    }
    if (step.FirstPage)
        ShowStaff(PageView(Song, g, 0), step.CursorX);
    if (step.Follow) {
        MoveRulerKnobLeft(step.KnobLeft);
        if (step.FollowBeats)
            ShowStaff(FollowView(Song, g, step.FollowBeat, SongTime, 5000), step.CursorX);
    }
    CurBeat = pos.CurBeat;
    if (step.NoteOn) {
        // The previous note is released before the new one starts, so at most one note sounds at a
        // time.
        send_note_off();
        CurrentNote = step.Note;
        SendShort(0x90, uint8_t(CurrentNote), uint8_t(NoteVelocity));
    }
}

void TfrMusic::imSong_scrollMouseDown(QPoint)
{
    ScrollDragging = true;
}
void TfrMusic::imSong_scrollMouseUp(QPoint)
{
    ScrollDragging = false;
}

void TfrMusic::imSong_scrollMouseMove(QPoint p)
{
    if (!ScrollDragging)
        return;
    TPlayPosition pos{CurBeat, SongTime};
    const TSeekResult seek =
        SeekSong(Song, StaffGeometry(), p.x(), iSong_scroll->width(), iScroll_reg->width(), pos);
    // The knob follows the mouse on every move, but the position and the staff change only when
    // SeekSong reports a move.
    MoveRulerKnobLeft(seek.KnobLeft);
    if (!seek.Moved)
        return;
    CurBeat = pos.CurBeat;
    SongTime = pos.SongTime;
    ShowStaff(seek.Staff, seek.CursorX);
}

} // namespace pulvex

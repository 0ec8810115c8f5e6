#pragma once
// The frame's own pictures: button icons, the volume wedge and the knobs,
// drawn rather than shipped as bitmaps.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace pulvex {

enum class TMusicIcon {
    Play,
    Pause,
    NormalSpeed,
    FastSpeed,
    Stop,
    Instrument,
    SaveMidi,
    SaveNotes,
    Copy
};

QIcon MusicIcon(TMusicIcon kind);
// A wedge that grows to the right from x = 55, a speaker before it.
QPixmap VolumeSliderPicture(const QSize& size);
// A round knob.
QPixmap KnobPicture(const QSize& size);

} // namespace pulvex

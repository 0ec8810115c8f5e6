#pragma once
// The heart-song frame: the song of a seance on a grand staff and its two
// charts. It paints what the heart-song library lays out and sends its few
// notes through the MIDI port layer; playback and export build on it.
#include "midi/heartsong/HeartSong.h"
#include "platform/midi/MidiPorts.h"

#include <QFrame>
#include <QPixmap>

#include <functional>
#include <memory>
#include <span>

class QChartView;
class QGraphicsSimpleTextItem;
class QPieSeries;
class QBarSeries;
class QBarSet;
class QTimer;
class QLabel;
class QMenu;
class QTextEdit;
class QToolButton;

namespace pulvex {

class TMIDI_Sequencer;

using TMusic_GetInfo = std::function<QString(const QString& What)>;

// Folder of the clef pictures and the chart colours, set before the frame is made.
extern QString MusicFolder;
extern TMusicColors MusicColors;

// A picture that shows its bitmap at the top left; a picture without a bitmap
// is a transparent mouse area. Mouse positions are the picture's own.
class TMusicPicture : public QWidget {
public:
    using QWidget::QWidget;
    QPixmap Bitmap;
    std::function<void(QPoint)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The save dialog: a filter as "Description|*.ext" and a default name; an
// empty answer cancels. Tests replace it.
using TAskMusicFileName = std::function<QString(const QString& filter, const QString& name)>;

class TfrMusic : public QFrame {
    Q_OBJECT
public:
    explicit TfrMusic(QWidget* AOwner = nullptr);
    ~TfrMusic() override;

    void LoadIVG(std::span<const int> rr);
    void LoadLang();
    void FrameResize();

    // ---- playback, volume, instrument ----
    void btnPlayPauseClick();
    void btnPlaySpeedClick();
    void btnStopClick();
    void TimerMidiTimer();
    void imSong_scrollMouseDown(QPoint p);
    void imSong_scrollMouseMove(QPoint p);
    void imSong_scrollMouseUp(QPoint p);
    void reg_vol2MouseDown(QPoint p);
    void reg_vol2MouseMove(QPoint p);
    void reg_vol2MouseUp(QPoint p);
    void btnChooseInstrumentClick();
    void PopupMenu1Popup();
    void InstrumentItemClick(int tag);
    void send_note_off();
    void SetInstrument(int program);
    // Opens the MIDI ports and takes the output, once; the first showing does it.
    void OpenMidiOutput();

    // ---- exports ----
    void btnSave2MidiClick();
    void btnSaveNotesClick();
    void btnCopy1Click();
    void btnCopy2Click();
    void CopyChartToClipboard(QChartView* chart, int width, int height);
    // The pages of the notes document as the pictures it holds.
    QList<QImage> NotesPictures() const;
    TAskMusicFileName AskSaveFileName;

    QString strMinutes;
    std::unique_ptr<TMIDI_Sequencer> MIDI_Sequencer;
    TMusic_GetInfo GetInfo;

    // ---- module state ----
    THeartSong Song;
    QString Instrument_Names[128];
    QString Section_Names[16];
    QString sSoundLevel, sInstruments, sHeartSong, sChart1S[5], sChart2S[2];
    MidiHandle OutHandle = 0;
    int CurBeat = 0;
    int SongTime = 0;
    int CurrentNote = 0;
    uint8_t CurrentProgram = 48;
    int NoteVelocity = 102;
    bool Playing = false, FastPlay = false, PlayStarted = false, VolumeDragging = false,
         ScrollDragging = false;
    QImage TrebleClef, BassClef;
    // The treble clef's width places the notes; without its picture, the shipped one's.
    int TrebleWidth() const { return TrebleClef.isNull() ? 290 : TrebleClef.width(); }

    // ---- controls ----
    QWidget* sPanel1;
    QWidget* sPanel2;
    QToolButton *btnChooseInstrument, *btnSave2Midi, *btnSaveNotes;
    QToolButton *btnPlayPause, *btnPlaySpeed, *btnStop;
    QLabel *Label2, *Label4;
    TMusicPicture* iSong_scroll;
    TMusicPicture* iScroll_reg;
    TMusicPicture* iNoteStan_KIG;
    QWidget* sPanel3;
    QChartView* Chart1;
    QChartView* Chart2;
    QPieSeries* Series1;
    QBarSeries* Series2;
    QGraphicsSimpleTextItem *LegendTitle1, *LegendTitle2; // above each chart's legend
    QToolButton *btnCopy1, *btnCopy2;
    QTimer* TimerMidi;
    TMusicPicture* reg_vol;
    TMusicPicture* vol_pos;
    TMusicPicture* reg_vol2;      // mouse area over the volume slider
    TMusicPicture* imSong_scroll; // mouse area over the song ruler
    QMenu* PopupMenu1;
    QTextEdit* NotesEditor = nullptr; // the last notes document, kept by the frame

    // The geometry of the staff picture as it is now.
    TStaffGeometry StaffGeometry() const;
    // The last drawings laid out, for whoever needs to check them.
    TStaffDrawing LastStaff;
    int LastCursorX = -1;
    TRulerDrawing LastRuler;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2);
    void BuildTopPanel();
    void BuildTransportPanel();
    void BuildInstrumentMenu();
    void ShowVolumeText(int percent);
    // A transparent area over a picture that takes its mouse for the handlers.
    using TMouseHandler = void (TfrMusic::*)(QPoint);
    TMusicPicture* MakeMouseArea(QWidget* over, TMouseHandler down, TMouseHandler move,
                                 TMouseHandler up);
    void ShowStaff(const TStaffDrawing& d, int cursorX = -1);
    void DrawTimeRuler();
    void PlaceRulerKnob();
    void MoveRulerKnobLeft(int left);
    void ShowError(const QString& fileName, const QString& error);
    void FillCharts();
    void FitPieLegend();
};

// Paints the drawing data onto a picture of its size.
void PaintStaff(QPixmap& picture, const TStaffDrawing& d, const QImage& treble,
                const QImage& bass, int cursorX = -1);
// The same on an image, which any thread may paint (the notes export draws its
// pages on every core).
void PaintStaff(QImage& picture, const TStaffDrawing& d, const QImage& treble, const QImage& bass,
                int cursorX = -1);

} // namespace pulvex

// The frame's exports: the MIDI file, the notes document and the chart copies.
#include "midi/musicframe/MusicFrameUnit.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/ParallelMap.h"
#include "platform/gui/WaitCursor.h"
#include "platform/gui/WidgetPictures.h"
#include "platform/richedit/RichEditPictures.h"
#include "platform/richtext/RichTextFile.h"
#include "shell/lang/LangTables.h"

#include <QApplication>
#include <QBuffer>
#include <QChartView>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace pulvex {

namespace {

// The save dialog with a filter from the language table and the seance's
// default name; empty when cancelled.
QString AskName(const TAskMusicFileName& ask, const TMusic_GetInfo& info, const char* filterKey,
                const char* filter, const char* ext)
{
    if (!ask)
        return QString();
    const QString name =
        info ? info(QStringLiteral("Observation.FileName")) + QLatin1String(ext) : QString();
    return ask(GetLangText(QLatin1String(filterKey), QLatin1String(filter)), name);
}

} // namespace

void TfrMusic::ShowError(const QString& fileName, const QString& error)
{
    ShowMessage(MsgKind::Error, ApplicationTitle(),
                GetLangText(QStringLiteral("Music.SaveFailed"),
                            QStringLiteral("Не удалось записать файл")) +
                    QStringLiteral(" \"") + fileName + QStringLiteral("\": ") + error,
                mbOK, this);
}

void TfrMusic::btnSave2MidiClick()
{
    const QString chosen =
        AskName(AskSaveFileName, GetInfo, "Music.MidiFilter", "Midi file|*.midi", ".midi");
    if (chosen.isEmpty())
        return;
    const QString name = MidiFileName(chosen);
    QString error;
    if (!SaveHeartSongMidiFile(name, Song, CurrentProgram, &error))
        ShowError(name, error);
}

namespace {

// Any thread: each page on its own staff picture.
QImage DrawNotesPage(const TStaffDrawing& page, const QImage& treble, const QImage& bass)
{
    QImage staff(kNotesStaffWidth, kNotesStaffHeight, QImage::Format_RGB32);
    staff.fill(Qt::white);
    PaintStaff(staff, page, treble, bass);
    QImage picture(kNotesPageWidth, kNotesPageHeight, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(picture.rect(), staff, kNotesPageSource);
    p.end();
    return picture;
}

QByteArray EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80);
    return bytes;
}

} // namespace

QList<QImage> TfrMusic::NotesPictures() const
{
    return ParallelMapped<QImage>(
        NotesPages(Song, TrebleWidth()),
        [this](const TStaffDrawing& page) { return DrawNotesPage(page, TrebleClef, BassClef); });
}

void TfrMusic::btnSaveNotesClick()
{
    // A day's song is some 7,000 pages: they are drawn and encoded as PNG a batch
    // at a time on every core, and the document keeps the PNG, so neither the
    // pixels of all pages nor one core's work stands before the save dialog.
    {
        const WaitCursor busy;
        if (!NotesEditor) {
            NotesEditor = new QTextEdit(this);
            NotesEditor->setGeometry(0, 0, 0, 0);
            NotesEditor->hide();
        }
        NotesEditor->clear();
        QTextCursor cursor(NotesEditor->document());
        cursor.insertText(sHeartSong);
        if (GetInfo) {
            QString who = GetInfo(QStringLiteral("Patient.Surname"));
            if (who.isEmpty())
                who = GetInfo(QStringLiteral("Patient.Nickname"));
            if (!who.isEmpty()) {
                cursor.insertBlock();
                cursor.insertText(who);
            }
        }
        const QList<TStaffDrawing> pages = NotesPages(Song, TrebleWidth());
        const QSize pageSize(kNotesPageWidth, kNotesPageHeight);
        constexpr qsizetype kBatch = 256;
        for (qsizetype first = 0; first < pages.size(); first += kBatch) {
            const QList<QByteArray> encoded = ParallelMapped<QByteArray>(
                pages.mid(first, kBatch), [this](const TStaffDrawing& page) {
                    return EncodePng(DrawNotesPage(page, TrebleClef, BassClef));
                });
            for (const QByteArray& png : encoded) {
                cursor.insertBlock();
                NotesEditor->setTextCursor(cursor);
                InsertBitmapIntoRichEdit(NotesEditor, png, pageSize);
                cursor.movePosition(QTextCursor::End);
            }
        }
    }
    const QString chosen =
        AskName(AskSaveFileName, GetInfo, "Music.NotesFilter", "Word file|*.rtf", ".rtf");
    if (chosen.isEmpty())
        return;
    const QString name = NotesFileName(chosen);
    QString error;
    if (!SaveRtfFile(name, *NotesEditor->document(), &error))
        ShowError(name, error);
}

void TfrMusic::CopyChartToClipboard(QChartView* chart, int width, int height)
{
    // The chart is freed from the layout's width for the picture and given
    // back, also when the copy fails; the copy button is no part of the picture.
    struct Restore {
        TfrMusic* f;
        QToolButton* button;
        bool shown;
        QSize min1, max1;
        ~Restore()
        {
            f->Chart1->setMinimumSize(min1);
            f->Chart1->setMaximumSize(max1);
            button->setVisible(shown);
        }
    } restore{this, chart == Chart1 ? btnCopy1 : btnCopy2, false, Chart1->minimumSize(),
              Chart1->maximumSize()};
    restore.shown = restore.button->isVisible();
    restore.button->hide();
    Chart1->setMinimumSize(0, 0);
    Chart1->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    CopyWidgetPicture(chart, true, QSize(width, height));
}

void TfrMusic::btnCopy1Click()
{
    CopyChartToClipboard(Chart1, 600, 400);
}
void TfrMusic::btnCopy2Click()
{
    CopyChartToClipboard(Chart2, 300, 300);
}

} // namespace pulvex

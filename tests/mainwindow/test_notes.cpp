// The seance notes of the main window: loading, saving on a change of seance,
// failures, export as RTF and printing; the anamnesis and help commands.
#include "ManageFixture.h"
#include "common/FullDisk.h"

#include "common/HangGuard.h"
#include "common/Unrtf.h"
#include "common/Requirements.h"
#include "mainwindow/RtfExport.h"
#include "mainwindow/fmRVFEditor.h"
#include "platform/core/SafeFormat.h"
#include "platform/richedit/RichTextEdit.h"
#include "platform/richtext/HeavyRtf.h"
#include "platform/richtext/OrdinaryRtf.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfLayoutGuard.h"
#include "platform/richtext/RtfListMarkers.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QThread>
#include <QToolButton>
#include <QTabWidget>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>
#include <atomic>
#include <string_view>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

using namespace pulvex;
using namespace pulvex::fixtures;

namespace {

// The factor that makes the layout helper a machine three times slower than
// an optimised build: AddressSanitizer's allocator already costs it about twice
// the processor time (kernel time for each of Qt's allocations).
#if defined(__SANITIZE_ADDRESS__)
constexpr char kThreeTimesSlower[] = "1.5";
#else
constexpr char kThreeTimesSlower[] = "3";
#endif

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class Notes : public ManageWindow {
protected:
    void OpenSeances()
    {
        Open();
        ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
    }
    QString Notes1() const { return window->CourseTV->GetSeanceData(first)->ID + "z.rvf"; }
    void Type(const QString& text)
    {
        window->rveRR->setFocus();
        window->rveRR->moveCursor(QTextCursor::End);
        window->rveRR->insertPlainText(text);
    }
    // Every page the window asks the desktop to open, each opened.
    void RecordOpenedPages()
    {
        window->OpenUrl = [this](const QUrl& u) {
            opened << u;
            return true;
        };
    }
    void FocusSecondThenFirst()
    {
        window->CourseTV->SetFocusedNode(second);
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
        WaitJudged();
    }
    // The notes being judged: the editor says so and takes no typing.
    bool Judging() const
    {
        return !window->rveRR->placeholderText().isEmpty() && window->rveRR->isReadOnly() &&
               !CommandsOn();
    }
    // The tab's commands that save, print or paste into the notes shown.
    bool CommandsOn() const
    {
        return window->tbSaveRVE_RR->isEnabled() && window->tbConclusionPaste->isEnabled() &&
               window->tbPrintRR->isEnabled() && window->miPast->isEnabled();
    }
    // Waits, the window going on, until the notes shown are judged.
    void WaitJudged()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->rveRR->placeholderText().isEmpty(); },
                                    300000));
        QApplication::processEvents();
    }
    PVirtualNode first = nullptr;
    PVirtualNode second = nullptr;
    QList<QUrl> opened;
};

// A stand-in for the layout helper, a shell script of those lines.
QString FakeHelper(const QTemporaryDir& dir, const QString& name, const QByteArray& script)
{
    const QString file = dir.filePath(name);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("#!/bin/sh\n" + script + '\n');
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
}

QString RealHelper()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(kRtfLayoutHelperName);
}

// Threads that keep one processor busy, as other programs would.
class BusyCore {
public:
    BusyCore(int cpu, int threads)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, cpu] {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                pthread_setaffinity_np(pthread_self(), sizeof set, &set);
                volatile unsigned sink = 0;
                while (!stop_)
                    sink = sink + 1;
            });
    }
    ~BusyCore()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace

TEST_F(Notes, TypedNotesAreWrittenOnAChangeOfSeanceAndComeBack)
{
    OpenSeances();
    EXPECT_FALSE(QFile::exists(Notes1()));
    EXPECT_TRUE(window->rveRR->toPlainText().isEmpty());
    Type("Жалоб нет");
    window->CourseTV->SetFocusedNode(second);
    EXPECT_TRUE(QFile::exists(Notes1()));
    EXPECT_TRUE(window->rveRR->toPlainText().isEmpty()); // the second has no notes
    window->CourseTV->SetFocusedNode(first);
    EXPECT_EQ(window->rveRR->toPlainText(), "Жалоб нет");
    EXPECT_FALSE(window->rveRR->document()->isModified());
    EXPECT_TRUE(boxes.requests.isEmpty());
    window->PageControl1->setCurrentWidget(window->tsResultsRR);
    window->pcResults->setCurrentWidget(window->tsECGConclusion);
    Grab("main_window_notes.png");

    // Unedited notes are not written again.
    const QDateTime stamp = QFileInfo(Notes1()).lastModified();
    QThread::msleep(20);
    FocusSecondThenFirst();
    EXPECT_EQ(QFileInfo(Notes1()).lastModified(), stamp);

    // The card's saving takes the notes along.
    Type(" сегодня");
    window->SaveChanges(false);
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(Notes1(), &back));
    EXPECT_EQ(back.toPlainText(), "Жалоб нет сегодня");
}

TEST_F(Notes, AFileThatIsNoRtfWarnsAndIsNotOverwritten)
{
    OpenSeances();
    const QByteArray old("-8\x01\x00 binary notes", 17);
    {
        QFile f(Notes1());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    FocusSecondThenFirst();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
    EXPECT_TRUE(boxes.requests[0].text.startsWith(GetLangText("mf.notes.loaderror", QString()) +
                                                  Notes1() + "\r("))
        << boxes.requests[0].text.toStdString();
    EXPECT_EQ(boxes.requests[0].buttons, mbCancel);
    window->CourseTV->SetFocusedNode(second);
    EXPECT_EQ(Bytes(Notes1()), old);
}

// Notes whose layout took Qt from seconds to forever, each a fraction of such a
// file: refused within the bound and told once, and whatever the practitioner
// types, never written over.
TEST_F(Notes, NotesTooCostlyToLayOutAreRefusedOnceAndKept)
{
    const struct {
        const char* what;
        QByteArray rtf;
    } shapes[] = {
        {"narrow pictures, each ending its line", test::NarrowPictures(500, false)},
        {"narrow pictures squeezed by margins given after them", test::NarrowPictures(500, true)},
        {"one long word", test::LongWord(600000)},
        {"rows that fill one of 63 declared cells", test::ShortRows(1000)},
        {"many right-aligned tab stops", test::RightTabs(40000)},
    };
    OpenSeances();
    // The reason names the processor time the document was allowed.
    const QStringList tooCostly = GetLangText("rtf.toocostly", QString()).split("%d");
    ASSERT_EQ(tooCostly.size(), 2);
    window->PageControl1->setCurrentWidget(window->tsResultsRR);
    window->pcResults->setCurrentWidget(window->tsECGConclusion);
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        test::HangGuard guard(120);
        window->CourseTV->SetFocusedNode(second);
        ASSERT_NO_FATAL_FAILURE(Write(Notes1(), shape.rtf));
        boxes.requests.clear();
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
        EXPECT_TRUE(Judging());
        ASSERT_NO_FATAL_FAILURE(WaitJudged());
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_TRUE(boxes.requests[0].text.contains(Notes1()))
            << boxes.requests[0].text.toStdString();
        const QString& text = boxes.requests[0].text;
        EXPECT_TRUE(text.contains(tooCostly[0]) && text.contains(tooCostly[1]))
            << text.toStdString();
        EXPECT_TRUE(window->rveRR->toPlainText().isEmpty());
        EXPECT_TRUE(window->rveRR->isReadOnly());
        // Nothing to save or print, and nowhere to paste.
        EXPECT_FALSE(window->tbSaveRVE_RR->isEnabled() || window->tbConclusionPaste->isEnabled() ||
                     window->tbPrintRR->isEnabled() || window->miPast->isEnabled());
        QTest::keyClicks(window->rveRR, "edit");
        window->tbConclusionPasteClick();
        FocusSecondThenFirst();
        EXPECT_EQ(boxes.requests.size(), 1); // the same file is not told again
        EXPECT_TRUE(window->rveRR->isReadOnly());
        window->CourseTV->SetFocusedNode(second);
        EXPECT_EQ(Bytes(Notes1()), shape.rtf);
    }
}

// Pages of text, a list of hundreds of items, a table of tens of rows and
// pictures: shown, and written back as they were read.
TEST_F(Notes, OrdinaryNotesLoadAndAreWrittenBackByteForByte)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}";
    for (int p = 0; p < 60; ++p)
        rtf += "\\pard\\qj\\fi567 \\'c0\\'e1\\'e7\\'e0\\'f6 {\\b " + QByteArray::number(p) +
               "} text of the notes, long enough to wrap over a few lines in the editor.\\par\n";
    for (int i = 1; i <= 600; ++i)
        rtf += "{\\listtext " + QByteArray::number(i) + ".\\tab}\\pard\\ls1 item\\par\n";
    rtf += "\\pard\\par";
    for (int r = 0; r < 30; ++r)
        rtf += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row\n";
    const QByteArray png = test::OnePixelPng();
    for (int i = 0; i < 5; ++i)
        rtf += "\\pard{\\pict\\pngblip\\picwgoal3000\\pichgoal1500 " + png + "}\\par\n";
    rtf += "}";
    QTextDocument read;
    ASSERT_TRUE(ReadRtf(rtf, &read));
    const QByteArray written = WriteRtf(read);

    OpenSeances();
    window->PageControl1->setCurrentWidget(window->tsResultsRR);
    window->pcResults->setCurrentWidget(window->tsECGConclusion);
    window->CourseTV->SetFocusedNode(second);
    ASSERT_NO_FATAL_FAILURE(Write(Notes1(), written));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_NO_FATAL_FAILURE(WaitJudged());
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_FALSE(window->rveRR->isReadOnly());
    EXPECT_EQ(window->rveRR->toPlainText(), read.toPlainText());
    window->rveRR->document()->setModified(true);
    window->CourseTV->SetFocusedNode(second);
    EXPECT_EQ(Bytes(Notes1()), written);
}

// Lists as a word processor writes them, nested, continued after a remark and
// starting at 5: shown with their levels and numbers, and so written back
// when typed into.
TEST_F(Notes, ListsKeepTheirLevelsAndNumbersThroughAnEdit)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
        "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01.;}}\\listid1}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext\\'02\\'00.;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
        "\\pard \\'cd\\'e0\\'e7\\'ed\\'e0\\'f7\\'e5\\'ed\\'e8\\'ff:\\par"
        "{\\listtext 1.\\tab}\\pard\\ls1 one\\par{\\listtext 2.\\tab}\\pard\\ls1 two\\par"
        "{\\listtext a.\\tab}\\pard\\ls1\\ilvl1 alpha\\par"
        "{\\listtext b.\\tab}\\pard\\ls1\\ilvl1 beta\\par"
        "{\\listtext 3.\\tab}\\pard\\ls1 three\\par\\pard remark\\par"
        "{\\listtext 4.\\tab}\\pard\\ls1 four\\par"
        "\\pard\\par{\\listtext 5.\\tab}\\pard\\ls2 five\\par"
        "{\\listtext 6.\\tab}\\pard\\ls2 six\\par}";
    // The markers shown: Qt's, and the editor's own where Qt leaves them to it.
    const auto outline = [](const QTextDocument& doc) {
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            QTextList* list = b.textList();
            if (!list) {
                out << b.text();
                continue;
            }
            out << QString((list->format().indent() - 1) * 2, u' ') +
                       (rtf::ListMarkerLeftToProgram(b) ? rtf::ListItemText(b)
                                                        : list->itemText(b)) +
                       ' ' + b.text();
        }
        return out;
    };
    QStringList shown = {"Назначения:", "1. one",  "2. two", "  a. alpha", "  b. beta", "3. three",
                         "remark",      "4. four", "",       "5. five",    "6. six"};

    OpenSeances();
    window->PageControl1->setCurrentWidget(window->tsResultsRR);
    window->pcResults->setCurrentWidget(window->tsECGConclusion);
    window->CourseTV->SetFocusedNode(second);
    ASSERT_NO_FATAL_FAILURE(Write(Notes1(), rtf));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_NO_FATAL_FAILURE(WaitJudged());
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(outline(*window->rveRR->document()), shown);
    // The notes editor draws the markers Qt leaves to the program.
    EXPECT_TRUE(qobject_cast<RichTextEdit*>(window->rveRR));
    Grab("main_window_notes_lists.png");

    Type(" ok");
    shown.last() += " ok";
    window->CourseTV->SetFocusedNode(second);
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(Notes1(), &back));
    EXPECT_EQ(outline(back), shown);
    window->CourseTV->SetFocusedNode(first);
    EXPECT_EQ(outline(*window->rveRR->document()), shown);
}

// Notes held after a failed write come back as they were typed, also what
// HTML cannot carry: a list that starts at 5 is still numbered from 5, on
// screen and in the file written at last.
TEST_F(Notes, HeldNotesKeepTheListsStart)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext\\'02\\'00.;}}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
        "{\\listtext 5.\\tab}\\pard\\ls1 five\\par{\\listtext 6.\\tab}\\pard\\ls1 six\\par}";
    const auto starts = [](const QTextDocument& doc) {
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.textList())
                out << rtf::ListItemText(b);
        return out;
    };
    OpenSeances();
    window->CourseTV->SetFocusedNode(second);
    ASSERT_NO_FATAL_FAILURE(Write(Notes1(), rtf));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_NO_FATAL_FAILURE(WaitJudged());
    ASSERT_EQ(starts(*window->rveRR->document()), (QStringList{"5.", "6."}));
    Type(" ok");
    // The file cannot be written: the text is held while another seance is shown.
    const QString notes = Notes1();
    const QString kept = window->CourseTV->GetSeanceData(first)->ID + "kept.rtf";
    ASSERT_TRUE(QFile::rename(notes, kept));
    ASSERT_TRUE(QFile::link(kept, notes));
    window->FillCourse();
    PVirtualNode other = nullptr, again = nullptr;
    for (PVirtualNode n : Seances()) {
        if (window->CourseTV->GetSeanceData(n)->ID + "z.rvf" == notes)
            again = n;
        else if (!other)
            other = n;
    }
    ASSERT_TRUE(other && again);
    window->CourseTV->SetFocusedNode(other);
    window->CourseTV->SetFocusedNode(again);
    EXPECT_TRUE(window->rveRR->document()->isModified());
    EXPECT_EQ(window->rveRR->toPlainText(), "five\nsix ok");
    EXPECT_EQ(starts(*window->rveRR->document()), (QStringList{"5.", "6."}));
    // Written once it can be, with its start.
    boxes.requests.clear();
    ASSERT_TRUE(QFile::remove(notes));
    window->CourseTV->SetFocusedNode(other);
    EXPECT_TRUE(boxes.requests.isEmpty());
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(notes, &back));
    EXPECT_EQ(back.toPlainText(), "five\nsix ok");
    EXPECT_EQ(starts(back), (QStringList{"5.", "6."}));
}

// A note a word processor wrote in its Symbol font, with a bullet list in
// Symbol bullets: shown as its characters; a word typed after the Symbol "±"
// comes back as typed from the next focus on, and unrtf reads the file alike.
TEST_F(Notes, SymbolFontNotesKeepTheirCharactersThroughAnEdit)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}"
        "{\\f2\\ftech\\fcharset2 Symbol;}}"
        "\\pard\\plain HR {\\f2 \\'a3} 60, {\\f2 \\'61}-blocker 5 {\\f2 \\'6d}g\\par"
        "\\pard\\plain\\fi-360\\li720{\\pntext\\f2\\'b7\\tab}"
        "{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}\\'c0\\'c4 120/80 {\\f2 \\'b1}\\par}";
    OpenSeances();
    window->CourseTV->SetFocusedNode(second);
    ASSERT_NO_FATAL_FAILURE(Write(Notes1(), rtf));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_NO_FATAL_FAILURE(WaitJudged());
    EXPECT_EQ(window->rveRR->toPlainText(), "HR ≤ 60, α-blocker 5 μg\nАД 120/80 ±");

    Type(" 5 мм рт. ст., ЧСС 72");
    FocusSecondThenFirst();
    const QString typed = "HR ≤ 60, α-blocker 5 μg\nАД 120/80 ± 5 мм рт. ст., ЧСС 72";
    EXPECT_EQ(window->rveRR->toPlainText(), typed);
    EXPECT_TRUE(window->rveRR->document()->lastBlock().textList());
    EXPECT_TRUE(boxes.requests.isEmpty());
    window->PageControl1->setCurrentWidget(window->tsResultsRR);
    window->pcResults->setCurrentWidget(window->tsECGConclusion);
    Grab("main_window_symbol_notes.png");

    PULVEX_REQUIRE_UNRTF();
    const test::UnrtfRun unrtf = test::RunUnrtf(Notes1(), "--html");
    ASSERT_TRUE(unrtf.finished);
    QTextDocument html;
    html.setHtml(unrtf.output);
    EXPECT_TRUE(html.toPlainText().contains("HR ≤ 60, α-blocker 5 μg"))
        << unrtf.output.toStdString();
    EXPECT_TRUE(html.toPlainText().contains("АД 120/80 ± 5 мм рт. ст., ЧСС 72"))
        << unrtf.output.toStdString();
}

// Notes whose pictures all stand below the first screen, each a JPEG of one
// colour, larger than it is shown.
struct PicturesBelow {
    static constexpr QRgb kColour = 0xFF1E78C8;
    QByteArray jpeg;
    QByteArray rtf;
    PicturesBelow()
    {
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(kColour);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        rtf = "{\\rtf1\\ansi ";
        for (int i = 0; i < 60; ++i)
            rtf += "A line of the notes above the pictures.\\par\n";
        for (int i = 0; i < 6; ++i)
            rtf += "{\\pict\\jpegblip\\picwgoal4500\\pichgoal3375\n" + jpeg.toHex() + "}\\par\n";
        rtf += "}";
    }
    // Every picture of doc held as an image at the size it is shown (300 x 225).
    static bool DecodedAsShown(const QTextDocument& doc)
    {
        int pictures = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (!f.isImageFormat())
                    continue;
                ++pictures;
                const QVariant res =
                    doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
                if (res.userType() != QMetaType::QImage ||
                    res.value<QImage>().size() / qApp->devicePixelRatio() != QSize(300, 225))
                    return false;
            }
        return pictures == 6;
    }
    bool SavedIn(const QByteArray& file) const
    {
        return QByteArray(file).replace("\r\n", "").contains(jpeg.toHex());
    }
};

// The notes tab shows such notes with their pictures drawn from images decoded
// once, and writes and prints the pictures as they were read.
TEST_F(Notes, PicturesBelowTheFirstScreenAreShownSavedAndPrintedAsRead)
{
    const PicturesBelow note;
    OpenSeances();
    window->PageControl1->setCurrentWidget(window->tsResultsRR);
    window->pcResults->setCurrentWidget(window->tsECGConclusion);
    window->CourseTV->SetFocusedNode(second);
    ASSERT_NO_FATAL_FAILURE(Write(Notes1(), note.rtf));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->rveRR->isReadOnly(); }, 60000));
    EXPECT_TRUE(boxes.requests.isEmpty());
    ASSERT_TRUE(PicturesBelow::DecodedAsShown(*window->rveRR->document()));

    window->rveRR->moveCursor(QTextCursor::End);
    window->rveRR->ensureCursorVisible();
    const QImage screen = window->rveRR->viewport()->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb px = screen.pixel(x, y);
            coloured += std::abs(qRed(px) - qRed(PicturesBelow::kColour)) < 10 &&
                        std::abs(qGreen(px) - qGreen(PicturesBelow::kColour)) < 10 &&
                        std::abs(qBlue(px) - qBlue(PicturesBelow::kColour)) < 10;
        }
    EXPECT_GT(coloured, 300 * 100); // at least a picture and a half on screen

    Type("конец");
    window->CourseTV->SetFocusedNode(second);
    EXPECT_TRUE(note.SavedIn(Bytes(Notes1())));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->rveRR->isReadOnly(); }, 60000));
    EXPECT_TRUE(window->rveRR->toPlainText().endsWith("конец"));

    const QString pdf = dir.filePath("pictures.pdf");
    window->AskPrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    window->tbPrintRRClick();
    PULVEX_REQUIRE(QFile::exists("/usr/bin/pdfimages"), "poppler-utils is not installed");
    QProcess list;
    list.start("/usr/bin/pdfimages", {"-list", pdf});
    ASSERT_TRUE(list.waitForFinished(20000));
    const QString images = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_EQ(images.count(QRegularExpression("\\bimage\\s+1200\\s+900\\b")), 6)
        << images.toStdString();
}

// The anamnesis, the same.
TEST_F(Notes, AnamnesisPicturesAreShownDecodedAndSavedAsRead)
{
    const PicturesBelow note;
    Open();
    FocusPatient("Белов И.");
    const QString file = PatientID("Белов И.") + "Anamnez.rvf";
    ASSERT_NO_FATAL_FAILURE(Write(file, note.rtf));
    bool decoded = false;
    window->ExecDialog = [&](QDialog&) {
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return fmRVFEditor->RichViewEdit1->placeholderText().isEmpty(); }, 300000));
        decoded = PicturesBelow::DecodedAsShown(*fmRVFEditor->Document());
        fmRVFEditor->RichViewEdit1->moveCursor(QTextCursor::End);
        fmRVFEditor->RichViewEdit1->insertPlainText("здоров");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(window->bAnamnezClick());
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(note.SavedIn(Bytes(file)));
}

// Files the notes loader cannot take, each made so that even root cannot read it.
TEST_F(Notes, OneSeancesNotesNeverReachAnotherWhoseFileCannotBeRead)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } kinds[] = {
        {"not a regular file",
         [](const QString& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
        {"over the size limit",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize((qint64(1) << 30) + 1)); // sparse: no disk taken
         }},
    };
    OpenSeances();
    Type("заметки первого");
    window->CourseTV->SetFocusedNode(second);
    window->CourseTV->SetFocusedNode(first);
    ASSERT_EQ(window->rveRR->toPlainText(), "заметки первого");
    const QString notes2 = window->CourseTV->GetSeanceData(second)->ID + "z.rvf";
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        boxes.requests.clear();
        QFile::remove(notes2);
        kind.make(notes2);
        const QFileInfo before(notes2);
        window->CourseTV->SetFocusedNode(second);
        ASSERT_NO_FATAL_FAILURE(WaitJudged());
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
        EXPECT_TRUE(boxes.requests[0].text.contains(notes2))
            << boxes.requests[0].text.toStdString();
        EXPECT_TRUE(window->rveRR->toPlainText().isEmpty());
        // The practitioner types away; none of it may replace the unread file.
        window->PageControl1->setCurrentWidget(window->tsResultsRR);
        window->pcResults->setCurrentWidget(window->tsECGConclusion);
        QTest::keyClicks(window->rveRR, "edit");
        window->tbConclusionPasteClick();
        window->CourseTV->SetFocusedNode(first);
        const QFileInfo after(notes2);
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        EXPECT_EQ(window->rveRR->toPlainText(), "заметки первого");
        EXPECT_EQ(boxes.requests.size(), 1);
    }
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(Notes1(), &back));
    EXPECT_EQ(back.toPlainText(), "заметки первого");
}

TEST_F(Notes, NotesThatCannotBeWrittenStayOnScreenEditedUntilTheyAre)
{
    OpenSeances();
    Type("первая запись");
    window->CourseTV->SetFocusedNode(second);
    window->CourseTV->SetFocusedNode(first);
    Type(" и вторая");
    const QString kept = window->CourseTV->GetSeanceData(first)->ID + "kept.rtf";
    ASSERT_TRUE(QFile::rename(Notes1(), kept));
    ASSERT_TRUE(QFile::link(kept, Notes1()));
    const QString Notes1Path = Notes1();
    window->CourseTV->SetFocusedNode(second);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_EQ(window->CourseTV->FocusedNode(), first);
    EXPECT_EQ(window->rveRR->toPlainText(), "первая запись и вторая");
    EXPECT_TRUE(window->rveRR->document()->isModified());
    // The list is left and shown again: the text stays with its seance.
    window->sbPatientView->click();
    window->sbPatientView->click();
    Settle();
    EXPECT_EQ(window->rveRR->toPlainText(), "первая запись и вторая");
    EXPECT_TRUE(window->rveRR->document()->isModified());
    // Filled again without a focus (as after a receive), and another seance is
    // shown first: the text comes back with its own seance, still edited.
    window->FillCourse();
    PVirtualNode other = nullptr, again = nullptr;
    for (PVirtualNode n : Seances()) {
        if (window->CourseTV->GetSeanceData(n)->ID + "z.rvf" == Notes1Path)
            again = n;
        else if (!other)
            other = n;
    }
    ASSERT_TRUE(other && again);
    window->CourseTV->SetFocusedNode(other);
    EXPECT_TRUE(window->rveRR->toPlainText().isEmpty());
    window->CourseTV->SetFocusedNode(again);
    EXPECT_EQ(window->rveRR->toPlainText(), "первая запись и вторая");
    EXPECT_TRUE(window->rveRR->document()->isModified());
    // Once the file can be written, the next change of seance writes it all.
    boxes.requests.clear();
    ASSERT_TRUE(QFile::remove(Notes1Path));
    window->CourseTV->SetFocusedNode(other);
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(window->CourseTV->FocusedNode(), other);
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(Notes1Path, &back));
    EXPECT_EQ(back.toPlainText(), "первая запись и вторая");
}

TEST_F(Notes, NotesThatCannotBeWrittenAreReportedAndTheOldFileStaysWhole)
{
    OpenSeances();
    Type("первая запись");
    window->CourseTV->SetFocusedNode(second);
    const QByteArray saved = Bytes(Notes1());
    ASSERT_FALSE(saved.isEmpty());
    window->CourseTV->SetFocusedNode(first);
    Type(" и вторая");
    // The writer refuses a link where the notes go (as it would a full disk or a
    // read-only folder, which root cannot be kept out of).
    const QString kept = window->CourseTV->GetSeanceData(first)->ID + "kept.rtf";
    ASSERT_TRUE(QFile::rename(Notes1(), kept));
    ASSERT_TRUE(QFile::link(kept, Notes1()));
    window->CourseTV->SetFocusedNode(second);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].text.startsWith("Не удалось сохранить заметки обследования"))
        << boxes.requests[0].text.toStdString();
    EXPECT_EQ(Bytes(kept), saved);
    // The next try, a later action of the user's, is told again.
    QApplication::processEvents();
    window->CourseTV->SetFocusedNode(second);
    EXPECT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(window->CourseTV->FocusedNode(), first);
}

// Notes that a full disk kept from being written: closing the program writes
// them once there is room, and never drops them without the practitioner's say.
TEST_F(Notes, ClosingWritesHeldNotesOrStaysOpenUntilTheUserGivesThemUp)
{
    enum class Held { OnScreen, ForASeanceNoLongerShown };
    const struct {
        Held held;
        MsgButton answer;
    } cases[] = {
        {Held::OnScreen, mbNo},
        {Held::ForASeanceNoLongerShown, mbNo},
        {Held::OnScreen, mbYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.held) * 10 + int(c.answer));
        test::FullDisk disk;
        PULVEX_MOUNT_FULL_DISK(disk);
        SetAppDir(disk.Path());
        MakeSmallDatabase(DBDir);
        OpenSeances();
        const QString file = Notes1();
        const QString caption = window->CourseTV->GetCaption(first);
        Type("запись на полный диск");
        disk.Fill();
        // Leaving the seance list saves; the notes cannot be written and stay held.
        window->sbPatientView->click();
        Settle();
        ASSERT_EQ(boxes.requests.size(), 1);
        if (c.held == Held::ForASeanceNoLongerShown) {
            OpenCourse("Орлова М.");
            window->CourseTV->SetFocusedNode(Seances().value(0));
            EXPECT_TRUE(window->rveRR->toPlainText().isEmpty());
        }
        boxes.requests.clear();
        boxes.QueueAnswer(c.answer);
        const bool closed = window->close();
        // One box names the seance and the reason, and offers to close without them.
        ASSERT_EQ(boxes.requests.size(), 1);
        const MessageRequest& box = boxes.requests[0];
        EXPECT_EQ(box.buttons, mbYes | mbNo);
        EXPECT_EQ(box.defaultButton, mbNo);
        EXPECT_TRUE(box.text.contains("Белов И., " + caption)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << box.text.toStdString();
        EXPECT_FALSE(QFile::exists(file));
        if (c.answer == mbYes) {
            EXPECT_TRUE(closed);
            EXPECT_FALSE(window->isVisible());
        } else {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(window->isVisible());
            // Room again: the next close writes them without a word.
            disk.Free();
            boxes.requests.clear();
            EXPECT_TRUE(window->close());
            EXPECT_TRUE(boxes.requests.isEmpty());
            QTextDocument back;
            ASSERT_TRUE(LoadRtfFile(file, &back));
            EXPECT_EQ(back.toPlainText(), "запись на полный диск");
        }
        window.reset();
        FinalizeLanguage();
        boxes.requests.clear();
    }
}

TEST_F(Notes, ASeanceDeletedMeanwhileIsNeitherMadeAgainNorReported)
{
    OpenSeances();
    Type("текст");
    const QString folder = window->CourseTV->GetSeanceData(first)->ID;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    window->CourseTV->SetFocusedNode(second);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(boxes.requests.isEmpty());
}

TEST(RtfSuffix, IsAppendedUnlessTheNameHoldsLowerCaseRtf)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a", "a.rtf"}, {"a.rtf", "a.rtf"}, {"a.RTF", "a.RTF.rtf"}, {"x.rtf.bak", "x.rtf.bak"}};
    for (const auto& c : cases)
        EXPECT_EQ(WithRtfSuffix(c.in), c.out) << c.in;
}

TEST_F(Notes, SaveAsRtfUsesTheFilterAndAppendsTheSuffix)
{
    OpenSeances();
    Type("в файл");
    QString filter;
    const QString target = dir.filePath("export");
    const TAskSaveName saved = AskRtfSaveName;
    AskRtfSaveName = [&](QWidget*, const QString& f) {
        filter = f;
        return target;
    };
    window->tbSaveRVE_RRClick();
    AskRtfSaveName = [](QWidget*, const QString&) { return QString(); };
    window->tbSaveRVE_RRClick(); // cancelled: nothing
    AskRtfSaveName = saved;
    EXPECT_EQ(filter, "Microsoft Word Document (RTF)|*.rtf");
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(target + ".rtf", &back));
    EXPECT_EQ(back.toPlainText(), "в файл");
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(Notes, PrintingGivesOnePageWithTheTextAndNothingForAnEmptyDocument)
{
    OpenSeances();
    const QString pdf = dir.filePath("notes.pdf");
    int asked = 0;
    window->AskPrinter = [&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    window->tbPrintRRClick();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(pdf));
    Type("печать");
    window->tbPrintRRClick();
    const QByteArray bytes = Bytes(pdf);
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                  bytes.count("/Type /Page>>") + bytes.count("/Type /Page "),
              1);
}

TEST_F(Notes, CopyAndPasteGoThroughTheClipboard)
{
    OpenSeances();
    Type("абв");
    window->N5->trigger();
    window->tbConclusionCopyRRClick();
    window->rveRR->moveCursor(QTextCursor::End);
    window->tbConclusionPasteClick();
    EXPECT_EQ(window->rveRR->toPlainText(), "абвабв");
}

TEST_F(Notes, HelpOpensTheShippedGuideOrNothing)
{
    Open();
    RecordOpenedPages();
    window->ActHelpExecute();
    EXPECT_TRUE(opened.isEmpty());
    QDir(dir.path()).mkpath("HELP");
    QFile(dir.filePath("HELP/index.html")).open(QIODevice::WriteOnly);
    window->ActHelpExecute();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), QFileInfo(dir.filePath("HELP/index.html")).filePath());
    // A compiled help the desktop cannot open falls back to the guide.
    QFile(dir.filePath("HELP/help.chm")).open(QIODevice::WriteOnly);
    opened.clear();
    window->OpenUrl = [&](const QUrl& u) {
        opened << u;
        return !u.toLocalFile().endsWith(".chm");
    };
    window->ActHelpExecute();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].toLocalFile().endsWith("index.html"));
    EXPECT_TRUE(boxes.requests.isEmpty());
    // Nothing opens the page: the press says so and where the page is.
    window->OpenUrl = [](const QUrl&) { return false; };
    window->ActHelpExecute();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(
        boxes.requests[0].text.contains(QFileInfo(dir.filePath("HELP/index.html")).filePath()))
        << boxes.requests[0].text.toStdString();
}

TEST_F(Notes, HelpOpensThePageInTheInterfacesLanguage)
{
    QDir(dir.path()).mkpath("HELP");
    for (const char* page : {"index.html", "index.en.html", "help.chm"})
        QFile(dir.filePath(QStringLiteral("HELP/") + page)).open(QIODevice::WriteOnly);
    const struct {
        const char* language;
        const char* opened;
    } cases[] = {{"Russian", "help.chm"}, {"English", "index.en.html"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(LayOutLanguage(dir.path(), c.language));
        Open();
        opened.clear();
        RecordOpenedPages();
        window->ActHelpExecute();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).fileName(), c.opened);
        window.reset();
        FinalizeLanguage();
    }
}

TEST_F(Notes, AnamnesisStartsFromTheTemplateAndIsSavedOnOK)
{
    Open();
    FocusPatient("Белов И.");
    const QString file = PatientID("Белов И.") + "Anamnez.rvf";
    ASSERT_FALSE(QFile::exists(file));
    window->ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(window->bAnamnezClick());
    EXPECT_FALSE(QFile::exists(file));
    QString shown;
    window->ExecDialog = [&](QDialog&) {
        shown = fmRVFEditor->Document()->toPlainText();
        EXPECT_TRUE(qobject_cast<RichTextEdit*>(fmRVFEditor->RichViewEdit1)); // draws list starts
        fmRVFEditor->RichViewEdit1->moveCursor(QTextCursor::End);
        fmRVFEditor->RichViewEdit1->insertPlainText("здоров");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(window->bAnamnezClick());
    EXPECT_TRUE(shown.contains("Жалобы:")) << shown.toStdString();
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(file, &back));
    EXPECT_TRUE(back.toPlainText().endsWith("здоров"));

    // A file that does not read is shown read-only and never written over.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not rtf");
    f.close();
    // The dialog opens at once, saying it checks the file, which cannot be
    // typed over nor saved meanwhile; after the verdict it stays so, and OK
    // writes nothing.
    window->ExecDialog = [](QDialog&) {
        EXPECT_TRUE(fmRVFEditor->RichViewEdit1->isReadOnly());
        EXPECT_FALSE(fmRVFEditor->RichViewEdit1->placeholderText().isEmpty());
        EXPECT_FALSE(fmRVFEditor->btnSave->isEnabled());
        fmRVFEditor->show();
        test::GrabPicture(*fmRVFEditor, "anamnesis_judging.png");
        fmRVFEditor->hide();
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return fmRVFEditor->RichViewEdit1->placeholderText().isEmpty(); }, 300000));
        EXPECT_TRUE(fmRVFEditor->RichViewEdit1->isReadOnly());
        EXPECT_FALSE(fmRVFEditor->btnSave->isEnabled());
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(window->bAnamnezClick());
    EXPECT_EQ(Bytes(file), "not rtf");

    // Nor is one too costly to lay out, which is not shown.
    const QByteArray costly = test::NarrowPictures(500, false);
    ASSERT_NO_FATAL_FAILURE(Write(file, costly));
    boxes.requests.clear();
    {
        test::HangGuard guard(120);
        EXPECT_FALSE(window->bAnamnezClick());
    }
    EXPECT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(fmRVFEditor->Document()->isEmpty());
    EXPECT_EQ(Bytes(file), costly);
}

// A scanned notes file, a long conclusion, a table of thousands of rows and a
// pasted text without paragraphs from outside, on a machine three times
// slower, or with the helper's processor shared with busy programs: the
// tab says it checks them, then shows them; each version is judged once, at the
// size and font of the editor that shows it, which is hidden while judged.
TEST_F(Notes, OrdinaryNotesAreShownOnASlowOrBusyMachine)
{
    enum class Machine { Slower, Busy };
    const struct {
        const char* what;
        QByteArray rtf;
        Machine machine;
    } cases[] = {
        {"3 scanned pages, slower", test::ScannedPages(3), Machine::Slower},
        {"40-page conclusion, slower", test::Conclusion(40, 20, 1600, 900), Machine::Slower},
        {"3 scanned pages, busy", test::ScannedPages(3), Machine::Busy},
        {"40-page conclusion, busy", test::Conclusion(40, 20, 1600, 900), Machine::Busy},
        {"one table of 1,500 rows, slower", test::MeasurementTables(1500, false), Machine::Slower},
        {"one paragraph of 50,000 words, slower", test::LongParagraph(50000), Machine::Slower},
    };
    OpenSeances();
    TRtfLayoutGuard& guard = window->LayoutGuard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::HangGuard hang(300);
        window->PageControl1->setCurrentIndex(0);
        window->CourseTV->SetFocusedNode(second);
        ASSERT_NO_FATAL_FAILURE(Write(Notes1(), c.rtf));
        QTextDocument expected;
        ASSERT_TRUE(ReadRtf(c.rtf, &expected));
        if (c.machine == Machine::Slower)
            qputenv("PULVEX_RTF_LAYOUT_SLOWDOWN", kThreeTimesSlower);
        guard.SetProgram(RealHelper()); // a fresh helper, of that machine
        guard.Start();
        qunsetenv("PULVEX_RTF_LAYOUT_SLOWDOWN");
        std::unique_ptr<BusyCore> busy;
        if (c.machine == Machine::Busy) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            ASSERT_EQ(::sched_setaffinity(pid_t(guard.HelperPid()), sizeof set, &set), 0);
            busy = std::make_unique<BusyCore>(0, 3);
        }
        QSignalSpy judging(&guard, &TRtfLayoutGuard::judging);
        boxes.requests.clear();
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
        EXPECT_TRUE(Judging());
        ASSERT_NO_FATAL_FAILURE(WaitJudged());
        busy.reset();
        EXPECT_TRUE(boxes.requests.isEmpty())
            << (boxes.requests.isEmpty() ? "" : boxes.requests[0].text.toStdString());
        EXPECT_FALSE(window->rveRR->isReadOnly());
        EXPECT_TRUE(CommandsOn());
        EXPECT_EQ(window->rveRR->toPlainText(), expected.toPlainText());
        ASSERT_EQ(judging.size(), 1);
        window->PageControl1->setCurrentWidget(window->tsResultsRR);
        window->pcResults->setCurrentWidget(window->tsECGConclusion);
        QApplication::processEvents();
        EXPECT_EQ(judging[0][1].toSize(), window->rveRR->size());
        EXPECT_EQ(judging[0][2].value<QFont>(), window->rveRR->document()->defaultFont());
        // Shown again: the same version is not judged again; a new one is.
        FocusSecondThenFirst();
        EXPECT_EQ(judging.size(), 1);
        EXPECT_EQ(window->rveRR->toPlainText(), expected.toPlainText());
        window->CourseTV->SetFocusedNode(second);
        QThread::msleep(20);
        ASSERT_NO_FATAL_FAILURE(Write(Notes1(), c.rtf));
        FocusSecondThenFirst();
        EXPECT_EQ(judging.size(), 2);
        EXPECT_EQ(window->rveRR->toPlainText(), expected.toPlainText());
    }
}

// Helpers that never start, never answer, answer nonsense, crash or are
// stopped: none of it is a verdict on the notes. Each is tried again with a
// fresh helper; only when every try fails is the practitioner told so, and the
// notes shown if asked, else kept unshown and unwritten.
TEST_F(Notes, AFailingHelperIsNoVerdictOnTheNotes)
{
    OpenSeances();
    const QString marker = dir.filePath("crashed-once");
    const QByteArray real = QFile::encodeName(RealHelper());
    const struct {
        const char* what;
        QByteArray script; // empty: the real helper, stopped
        const char* reason; // empty: shown without a word
        MsgButton answer;
    } cases[] = {
        {"never says it is ready", "exec sleep 600", "rtf.helper.stalled", mbYes},
        {"never answers", "echo ready; exec sleep 600", "rtf.helper.stalled", mbNo},
        {"answers nonsense", "echo ready; read a; read b; read c; echo 'done soon'; exec sleep 600",
         "rtf.helper.garbage", mbYes},
        {"crashes", "echo ready; read a; read b; read c; kill -SEGV $$", "rtf.helper.ended",
         mbNo},
        {"crashes once, then works",
         "if [ ! -e '" + QFile::encodeName(marker) + "' ]; then : > '" +
             QFile::encodeName(marker) + "'; echo ready; read a; kill -SEGV $$; fi; exec '" +
             real + "' \"$@\"",
         "", mbYes},
        {"stopped", "", "", mbYes},
        {"cannot be started", "", "rtf.helper.nostart", mbNo},
    };
    const QByteArray ordinary = test::Conclusion(2, 1);
    QTextDocument expected;
    ASSERT_TRUE(ReadRtf(ordinary, &expected));
    TRtfLayoutGuard& guard = window->LayoutGuard();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::HangGuard hang(120);
        window->CourseTV->SetFocusedNode(second);
        ASSERT_NO_FATAL_FAILURE(Write(Notes1(), ordinary + QByteArray(++n, ' ')));
        if (std::string_view(c.what) == "stopped") {
            guard.SetProgram(RealHelper());
            guard.Start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return guard.HelperPid() > 0; }, 60000));
            ASSERT_EQ(::kill(pid_t(guard.HelperPid()), SIGSTOP), 0);
        } else if (std::string_view(c.what) == "cannot be started") {
            guard.SetProgram(dir.filePath("no-such-helper"));
        } else {
            guard.SetProgram(FakeHelper(dir, QString("helper%1.sh").arg(n), c.script));
        }
        // Those that stop working are waited for briefly; a real helper, starting
        // on a busy machine, as the program waits for it.
        guard.SetStallMs(std::string_view(c.reason) == "rtf.helper.stalled" ? 500 : 20000);
        boxes.requests.clear();
        if (*c.reason)
            boxes.QueueAnswer(c.answer);
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
        EXPECT_TRUE(Judging());
        if (n == 1) {
            window->PageControl1->setCurrentWidget(window->tsResultsRR);
            window->pcResults->setCurrentWidget(window->tsECGConclusion);
            QApplication::processEvents();
            Grab("main_window_notes_judging.png");
        }
        ASSERT_NO_FATAL_FAILURE(WaitJudged());
        const bool shown = !*c.reason || c.answer == mbYes;
        if (*c.reason) {
            ASSERT_EQ(boxes.requests.size(), 1);
            const MessageRequest& box = boxes.requests[0];
            EXPECT_EQ(box.buttons, mbYes | mbNo);
            EXPECT_EQ(box.defaultButton, mbNo);
            const QString reason = GetLangText(c.reason, QString()).section("%s", 0, 0);
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_TRUE(box.text.contains(reason)) << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(Notes1())) << box.text.toStdString();
        } else {
            EXPECT_TRUE(boxes.requests.isEmpty())
                << (boxes.requests.isEmpty() ? "" : boxes.requests[0].text.toStdString());
        }
        EXPECT_EQ(window->rveRR->isReadOnly(), !shown);
        EXPECT_EQ(window->rveRR->toPlainText(), shown ? expected.toPlainText() : QString());
        QTest::keyClicks(window->rveRR, "edit");
        window->CourseTV->SetFocusedNode(second);
        if (!shown) {
            EXPECT_EQ(Bytes(Notes1()), ordinary + QByteArray(n, ' '));
        }
    }
}

// Notes the practitioner typed and the program wrote are shown again at once,
// whatever becomes of the helper.
TEST_F(Notes, NotesJustTypedAreNeverTakenOffTheScreen)
{
    OpenSeances();
    Type("только что набрано");
    window->CourseTV->SetFocusedNode(second);
    window->LayoutGuard().SetProgram(FakeHelper(dir, "silent.sh", "echo ready; exec sleep 600"));
    window->CourseTV->SetFocusedNode(first);
    EXPECT_FALSE(Judging());
    EXPECT_FALSE(window->rveRR->isReadOnly());
    EXPECT_EQ(window->rveRR->toPlainText(), "только что набрано");
    QTest::qWait(50);
    EXPECT_TRUE(boxes.requests.isEmpty());
}

// Some documents (long lists) cost most while they are read, before the helper
// can tell what they hold: until then one is allowed what its size would cost as
// text, not merely the cost of a start.
TEST_F(Notes, ADocumentBeingReadIsAllowedWhatItsSizeWouldCostAsText)
{
    test::HangGuard hang(120);
    OpenSeances();
    const QByteArray rtf = test::TextPages(400);
    QTextDocument expected;
    ASSERT_TRUE(ReadRtf(rtf, &expected));
    window->CourseTV->SetFocusedNode(second);
    ASSERT_NO_FATAL_FAILURE(Write(Notes1(), rtf));
    // A helper that reads for a few seconds of processor time, then tells
    // what it read.
    window->LayoutGuard().SetProgram(FakeHelper(
        dir, "slowread.sh",
        "echo ready; read a; read b; read c; i=0; while [ $i -lt 2000000 ]; do i=$((i+1)); "
        "done; echo 'read " + QByteArray::number(expected.characterCount()) +
            " 0 0 0 0'; echo 'done 1000'; exec sleep 600"));
    window->CourseTV->SetFocusedNode(first);
    ASSERT_NO_FATAL_FAILURE(WaitJudged());
    EXPECT_TRUE(boxes.requests.isEmpty())
        << (boxes.requests.isEmpty() ? "" : boxes.requests[0].text.toStdString());
    EXPECT_EQ(window->rveRR->toPlainText(), expected.toPlainText());
}

// The export and copy buttons of the results view (offscreen): the save dialog's
// default names, the exported files, a failed write in the error box, and the
// clipboard formats every copy button puts there.
#include "ViewFixture.h"
#include "common/Requirements.h"

#include "acquisition/analysis/RROptions.h"

#include "mainwindow/RtfExport.h"
#include "platform/core/MessageBoxes.h"
#include "platform/print/RichTextPrint.h"
#include "plots/SignalPlot.h"
#include "review/ConclusionToolbar.h"
#include "review/SessionRecords.h"
#include "review/SignalsView.h"
#include "review/SignalsViewExports.h"
#include "review/TextExports.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/analysis/StatisticsTableView.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"
#include "shell/options/Options.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

using namespace pulvex;

namespace {

// Fixture for the export tests. SetUp switches the decimal separator to a comma and gives the
// seance a fixed stored time, so exported numbers and default file names are predictable. Show
// swaps the view's dialog and nickname hooks. TearDown puts the separator back before the base
// fixture tears down.
class ReviewExportsTest : public ReviewViewFixture {
protected:
    void SetUp() override
    {
        ReviewViewFixture::SetUp();
        // The comma shows up in the exported numbers, as in the sample-rate line and in each
        // signal value, which is compared with its dots replaced by commas.
        DecimalSeparator = u',';
        // The seance record must be found and updated, or the default names would not carry the
        // time the tests expect.
        ASSERT_TRUE(db.Seance->Find(seanceID));
        // The colons of this time come out as underscores in every default name, as in the RR and
        // ECG names checked below.
        db.Seance->SetValue(QStringLiteral("Date"), QStringLiteral("01-02-2024 10:20:30"));
        ASSERT_TRUE(db.Seance->Update());
    }
    void TearDown() override
    {
        // m_separator was captured when the fixture was built, before SetUp changed the global.
        DecimalSeparator = m_separator;
        ReviewViewFixture::TearDown();
    }
    // The view with the save dialog and the card's nickname replaced.
    std::unique_ptr<TfmSignalsview> Show(const QString& id)
    {
        auto v = ReviewViewFixture::Show(id);
        // The slash in this nickname is expected as "a_b" in the default names, so the name is
        // made usable as part of a file name.
        v->Exports->CardNickName = [] { return QStringLiteral("a/b"); };
        // Each dialog call appends exactly three entries (title, filter, proposed name) and
        // returns whatever answer holds. asked therefore grows by three per export, and an empty
        // answer stands for a cancelled dialog.
        v->Exports->AskSaveFileName = [this](const QString& title, const QString& filter,
                                             const QString& name) {
            asked << title << filter << name;
            return answer;
        };
        return v;
    }
    QStringList asked;
    QString answer;
    // Every export target lives in this directory, which is removed with the fixture.
    QTemporaryDir out;
    QChar m_separator = DecimalSeparator;
};

// Splits the exported bytes on CRLF and drops the empty piece a final CRLF leaves: "12\r\n34\r\n"
// gives "12", "34", "" and then "12", "34".
QStringList ExportLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST_F(ReviewExportsTest, RRExportOffersTheDefaultNameAndWritesTheKeptIntervals)
{
    auto v = Show(seanceID);
    answer = out.filePath("rr.txt");
    // The RR export button; its dialog must be the only one asked.
    v->Exports->sSpeedButton12->click();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], QStringLiteral("Экспорт в текстовый файл"));
    EXPECT_EQ(asked[1], QStringLiteral("Text files (*.txt);;All files (*.*)"));
    EXPECT_EQ(asked[2], QStringLiteral("RR_a_b_01-02-2024 10_20_30.txt"));
    const QStringList lines = ExportLines(Bytes(answer));
    // The expected lines come from the export's own value function, fed the model's beats and the
    // bad-interval bounds scaled by 1000. Equal counts plus an equal first value tie the file to
    // it.
    const std::vector<int64_t> values = RRExportValues(
        v->Model.RRList, ExportCheckRR, double(RR_Bad_Min) * 1000, double(RR_Bad_Max) * 1000);
    ASSERT_EQ(size_t(lines.size()), values.size());
    // More than 50 lines guards against both sides being empty or nearly so.
    ASSERT_GT(lines.size(), 50);
    EXPECT_EQ(lines[0], QString::number(values[0]));
}

TEST_F(ReviewExportsTest, CancelledDialogWritesNothing)
{
    auto v = Show(seanceID);
    // With an empty answer both exports still ask (three entries each), but neither writes a file.
    answer.clear();
    v->Exports->sSpeedButton2->click();
    v->Exports->sSpeedButton12->click();
    EXPECT_EQ(asked.size(), 6);
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ReviewExportsTest, SignalExportWritesTheStoredValuesWhileShownInverted)
{
    // Inversion is switched on in the record before the view loads, so the model starts inverted.
    ASSERT_TRUE(ToggleInverseECG(&db, seanceID));
    auto v = Show(seanceID);
    ASSERT_TRUE(v->Model.InverseSignal);
    answer = out.filePath("ecg.txt");
    v->Exports->sSpeedButton2->click();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2], QStringLiteral("ECG_a_b_01-02-2024 10_20_30.txt"));
    const QStringList lines = ExportLines(Bytes(answer));
    const TBFDMapping* m = v->Model.SignalMapping();
    ASSERT_NE(m, nullptr);
    // One header line with the sample rate, then one line per stored sample.
    ASSERT_EQ(lines.size(), m->Count + 1);
    // 1/500 s is no float: the rate comes out as the stored times give it.
    EXPECT_EQ(lines[0], QStringLiteral("Samples per second=499,999976251275"));
    // The first, a middle and the last sample are each compared with the value the mapping stores,
    // so the shown inversion does not reach the file.
    for (qsizetype i : {qsizetype(0), qsizetype(200), m->Count - 1})
        EXPECT_EQ(lines[i + 1], FloatToDotText(m->Value(i)).replace(u'.', u',')) << i;
}

TEST_F(ReviewExportsTest, AFailedWriteReachesTheUser)
{
    auto v = Show(seanceID);
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    // The subdirectory does not exist, so writing fails for both the signal and the RR export.
    answer = out.filePath("missing/file.txt");
    v->Exports->sSpeedButton2->click();
    v->Exports->sSpeedButton12->click();
    // One error box per failed export, each naming the path that could not be written.
    ASSERT_EQ(boxes.requests.size(), 2);
    for (const MessageRequest& r : boxes.requests) {
        EXPECT_EQ(r.kind, MsgKind::Error);
        EXPECT_TRUE(r.text.contains(QStringLiteral("missing"))) << r.text.toStdString();
    }
}

TEST_F(ReviewExportsTest, EveryCopyButtonPutsItsFormats)
{
    auto v = Show(seanceID);
    TSignalsViewExports& e = *v->Exports;
    const QString png = QStringLiteral("image/png"), svg = QStringLiteral("image/svg+xml");
    // One row per copy button: the tab that must be current for it to be visible, and whether it
    // also puts an SVG drawing next to the PNG.
    struct Row {
        QToolButton* button;
        int tab; // the page the button is on
        bool drawing;
    } rows[] = {
        {e.sSpeedButton7, 0, false}, {e.sSpeedButton6, 0, true}, {e.sSpeedButton4, 0, true},
        {e.sSpeedButton5, 1, true},  {e.sSpeedButton3, 1, true}, {e.sSpeedButton8, 1, true},
        {e.sSpeedButton1, 2, true},
    };
    for (const Row& r : rows) {
        // processEvents lets the tab switch take effect before visibility is checked.
        v->sPageControl1->setCurrentIndex(r.tab);
        QApplication::processEvents();
        // Clearing first means the checks below can only see what this click put there.
        QApplication::clipboard()->clear();
        EXPECT_TRUE(r.button->isVisible()) << r.button->toolTip().toStdString();
        EXPECT_EQ(r.button->toolTip(), QStringLiteral("Скопировать график в буфер обмена"));
        r.button->click();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        QImage image;
        // Every button must put decodable PNG data wider than 100 pixels, and the clipboard must
        // also report an image.
        ASSERT_TRUE(image.loadFromData(data->data(png), "PNG"));
        EXPECT_GT(image.width(), 100);
        EXPECT_TRUE(data->hasImage());
        EXPECT_EQ(data->hasFormat(svg), r.drawing);
        if (r.drawing) {
            EXPECT_TRUE(data->data(svg).contains("<svg"));
        }
    }
    // The hidden copies come out at the size of the chart they stand for.
    v->sPageControl1->setCurrentIndex(0);
    // This copy is taken with tab 0 current, yet its picture must match Chart3's size.
    e.sSpeedButton6->click();
    QImage rr;
    ASSERT_TRUE(rr.loadFromData(QApplication::clipboard()->mimeData()->data(png), "PNG"));
    EXPECT_EQ(rr.size(), v->Chart3->size());
}

TEST_F(ReviewExportsTest, TableCopyPutsHtmlTextAndRtf)
{
    auto v = Show(seanceID);
    // The table button is on tab 2 and must be visible there.
    v->sPageControl1->setCurrentIndex(2);
    QApplication::processEvents();
    QToolButton* b = v->Exports->sSpeedButton10;
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->text(), QStringLiteral("Копировать таблицу"));
    QApplication::clipboard()->clear();
    b->click();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The same table must reach the clipboard as HTML, as plain text and as RTF, each carrying
    // "RRNN".
    EXPECT_TRUE(data->html().contains(QStringLiteral("RRNN")));
    EXPECT_TRUE(data->text().contains(QStringLiteral("RRNN")));
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).contains("RRNN"));
}

TEST_F(ReviewExportsTest, PicturesOfTheButtons)
{
    // PULVEX_GRAB_DIR keeps the pictures to look at.
    QString dir = qEnvironmentVariable("PULVEX_GRAB_DIR");
    // Without the variable, the pictures go to the fixture's temporary directory and are deleted
    // with it.
    if (dir.isEmpty())
        dir = out.path();
    auto v = Show(seanceID);
    for (int tab : {0, 1, 2}) {
        v->sPageControl1->setCurrentIndex(tab);
        QApplication::processEvents();
        // One grab per tab, to look at by eye.
        v->grab().save(QDir(dir).filePath(QStringLiteral("exports_tab%1.png").arg(tab)));
    }
    v->sPageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    v->Exports->sSpeedButton6->click();
    QApplication::clipboard()->image().save(QDir(dir).filePath("exports_rr_copy.png"));
    v->Exports->sSpeedButton7->click();
    // sSpeedButton7's copy, taken with tab 0 current.
    const QImage signal = QApplication::clipboard()->image();
    ASSERT_TRUE(signal.save(QDir(dir).filePath("exports_signal_copy.png")));
    // The buttons stay out of the picture and come back on the chart.
    EXPECT_EQ(signal.size(), v->Chart1->size());
    // The copy button is visible again after the copy, while its picture has exactly Chart1's
    // size.
    EXPECT_TRUE(v->Exports->sSpeedButton7->isVisible());
}

TEST_F(ReviewExportsTest, ConclusionToolbarSavesCopiesAndPrints)
{
    // Set before Show, so the view is built with it.
    OnlineVariant = true;
    auto v = Show(seanceID);
    // The conclusion is built from this template file.
    v->rvECGConclusion->TemplateOf = [](const QString&) {
        return QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/Conclusion.Russian.rtf");
    };
    // Clearing the session first makes the next SetSessionID a new identifier. The session and its
    // conclusion then load again with the template hook in place; the model tests show that a
    // repeated identifier loads nothing.
    v->SetSessionID(QString());
    v->SetSessionView(seanceID);
    v->SetSessionID(seanceID);
    v->sPageControl1->setCurrentWidget(v->tsECGResults);
    QApplication::processEvents();
    TConclusionToolbar* bar = v->Exports->StatToolbar;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->tbStatSave->isVisible());
    EXPECT_TRUE(bar->tbStatCopy->isVisible());
    // Paste is hidden, while save, copy and print are shown.
    EXPECT_FALSE(bar->tbStatPaste->isVisible());
    EXPECT_TRUE(bar->tbStatPrint->isVisible());
    EXPECT_EQ(bar->tbStatPrint->toolTip(), QStringLiteral("Распечатать заключение"));
    const QString text = v->rvECGConclusion->Conclusion()->toPlainText();
    // More than 100 characters shows that the template was filled in.
    ASSERT_GT(text.size(), 100);
    if (const QString dir = qEnvironmentVariable("PULVEX_GRAB_DIR"); !dir.isEmpty())
        v->grab().save(QDir(dir).filePath("exports_statistics.png"));

    // Saved through the main window's helper: ".rtf" goes after a name without it.
    const TAskSaveName savedAsk = AskRtfSaveName;
    // The main window's helper appends ".rtf" to this name: "report.RTF" is saved as
    // "report.RTF.rtf", so an upper-case suffix is not taken as the extension.
    AskRtfSaveName = [this](QWidget*, const QString&) { return out.filePath("report.RTF"); };
    bar->SaveDocument = [](QWidget* owner, const QTextDocument& doc) {
        SaveDocumentAsRtf(owner, doc);
    };
    bar->tbStatSave->click();
    // The global hook is put back before any check runs.
    AskRtfSaveName = savedAsk;
    EXPECT_FALSE(QFile::exists(out.filePath("report.RTF")));
    const QByteArray rtf = Bytes(out.filePath("report.RTF.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));

    // The whole conclusion is selected, so the copy carries its text from the start; the first 20
    // characters are compared.
    v->rvECGConclusion->selectAll();
    QApplication::clipboard()->clear();
    bar->tbStatCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text().left(20), text.left(20));

    // Cancelled set-up: nothing printed.
    int printed = 0;
    QString title;
    // A refused printer set-up must keep Print from being called. tbStatPrintClick is called
    // directly here; the button itself is clicked below.
    bar->AskPrinter = [](QPrinter&, QWidget*) { return false; };
    // The print hook counts calls and keeps the job title. It also checks that the printer was set
    // to one copy, no collation and the job title as document name.
    bar->Print = [&](QPrinter& printer, const QTextDocument& doc, const QString& jobTitle) {
        ++printed;
        title = jobTitle;
        const bool ok = PrintRichText(printer, doc, jobTitle);
        EXPECT_EQ(printer.copyCount(), 1);
        EXPECT_FALSE(printer.collateCopies());
        EXPECT_EQ(printer.docName(), jobTitle);
        return ok;
    };
    bar->tbStatPrintClick();
    EXPECT_EQ(printed, 0);
    const QString pdf = out.filePath("conclusion.pdf");
    // This set-up accepts and sends the output to a PDF file in the temporary directory.
    bar->AskPrinter = [&pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    bar->tbStatPrint->click();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(title, ApplicationTitle() + QStringLiteral(" - заключение"));
    // A PDF over 1000 bytes shows that the conclusion was printed into it.
    EXPECT_GT(QFile(pdf).size(), 1000);
}

// A template's own picture is shown from an image decoded at its size, and the
// saved and printed conclusion carry it as the template holds it.
TEST_F(ReviewExportsTest, ConclusionTemplatePicturesAreSavedAndPrintedAsRead)
{
    // An 800 by 400 JPEG, embedded below with a requested size far smaller than its pixels.
    QImage logo(800, 400, QImage::Format_RGB32);
    logo.fill(QColor(200, 60, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&buffer, "JPEG"));
    const QString templateFile = out.filePath("Conclusion.rtf");
    {
        QFile f(templateFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // picwgoal and pichgoal are in twips; at 15 twips per pixel, 3000 by 1500 asks for 200 by
        // 100. The $CHART_RR$ placeholder yields the second picture.
        f.write("{\\rtf1\\ansi {\\pict\\jpegblip\\picwgoal3000\\pichgoal1500 " + jpeg.toHex() +
                "}\\par $NAME$ $CHART_RR$\\par}");
    }
    OnlineVariant = true;
    auto v = Show(seanceID);
    v->rvECGConclusion->TemplateOf = [&](const QString&) { return templateFile; };
    v->SetSessionID(QString());
    v->SetSessionView(seanceID);
    v->SetSessionID(seanceID);
    v->sPageControl1->setCurrentWidget(v->tsECGResults);
    QApplication::processEvents();
    const QTextDocument* doc = v->rvECGConclusion->Conclusion();
    QList<QSize> shown;
    // Walks every fragment of every block and collects the size of each image resource, whether it
    // is stored as a pixmap or an image; any other resource gives an empty size.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QVariant res =
                doc->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            shown << (res.userType() == QMetaType::QPixmap  ? res.value<QPixmap>().size()
                      : res.userType() == QMetaType::QImage ? res.value<QImage>().size()
                                                            : QSize());
        }
    if (const QString dir = qEnvironmentVariable("PULVEX_GRAB_DIR"); !dir.isEmpty())
        v->grab().save(QDir(dir).filePath("exports_template_picture.png"));
    ASSERT_EQ(shown.size(), 2); // the logo and the intervalogram
    // Divided by the device pixel ratio, the logo is shown at the 200 by 100 the template asks
    // for.
    EXPECT_EQ(shown[0] / qApp->devicePixelRatio(), QSize(200, 100));

    TConclusionToolbar* bar = v->Exports->StatToolbar;
    ASSERT_NE(bar, nullptr);
    const TAskSaveName savedAsk = AskRtfSaveName;
    AskRtfSaveName = [this](QWidget*, const QString&) { return out.filePath("report.rtf"); };
    bar->SaveDocument = [](QWidget* owner, const QTextDocument& d) { SaveDocumentAsRtf(owner, d); };
    bar->tbStatSave->click();
    AskRtfSaveName = savedAsk;
    // The hex in the saved RTF is broken by CRLFs. Once they are removed, the JPEG's own bytes
    // must be found, so the picture is saved as read, not encoded again.
    EXPECT_TRUE(Bytes(out.filePath("report.rtf")).replace("\r\n", "").contains(jpeg.toHex()));

    const QString pdf = out.filePath("conclusion.pdf");
    bar->AskPrinter = [&pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    bar->Print = [](QPrinter& printer, const QTextDocument& d, const QString& jobTitle) {
        return PrintRichText(printer, d, jobTitle);
    };
    bar->tbStatPrint->click();
    // pdfimages is needed to list the images inside the PDF.
    PULVEX_REQUIRE(QFile::exists("/usr/bin/pdfimages"), "poppler-utils is not installed");
    QProcess list;
    list.start("/usr/bin/pdfimages", {"-list", pdf});
    // Waits up to 20 s for the listing.
    ASSERT_TRUE(list.waitForFinished(20000));
    const QString images = QString::fromUtf8(list.readAllStandardOutput());
    // The PDF must carry the picture at its full 800 by 400 pixels, not at the 200 by 100 it is
    // shown at.
    EXPECT_TRUE(images.contains(QRegularExpression("\\bimage\\s+800\\s+400\\b")))
        << images.toStdString();
}

/*
 * Exercises the card editor, the about box and the algorithm setup dialog from outside, through
 * their widgets and results. The editor tests put one fixed sentence in the editor, pick character
 * ranges with Select, click the style buttons and read formats back with FormatAt. kStyles lets a
 * single loop run the same checks for bold, italic and underline through pointers to the editor's
 * button members. Other tests check dialog results after button clicks, RTF output read back by
 * unrtf, printing to a PDF through the replaceable AskPrinter hook, and the site link, whose URL
 * is caught by a handler registered with QDesktopServices.
 */
#include "common/Unrtf.h"
#include "mainwindow/fmAbout.h"
#include "mainwindow/fmAlgorithmSetup.h"
#include "mainwindow/fmRVFEditor.h"
#include "platform/richtext/RichTextFile.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

// Offsets used below, one UTF-16 unit per letter: "Жалоб" is 0..5, a space at 5, "нет" is 6..9, ",
// " is 9..11, "сон" is 11..14, and "спокойный" is 15..24, so position 20 is unstyled text.
const QString kSentence = QStringLiteral("Жалоб нет, сон спокойный, давление в норме.");

// Selects characters [from, to) of the editor's text.
void Select(TfmRVFEditor& ed, int from, int to)
{
    // The anchor stays at from and the cursor moves to to; setting it back on the editor makes it
    // the selection that the style buttons act on.
    QTextCursor c = ed.RichViewEdit1->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    ed.RichViewEdit1->setTextCursor(c);
}

// charFormat reports the character before the cursor, so placing the cursor at pos + 1 yields the
// format of character pos; FormatAt(ed, 6) reads the "н" of "нет".
QTextCharFormat FormatAt(TfmRVFEditor& ed, int pos)
{
    QTextCursor c(ed.Document());
    c.setPosition(pos + 1); // the format of the character before the cursor
    return c.charFormat();
}

// One style under test: a name for SCOPED_TRACE, the editor member holding its button, and a
// predicate that tells whether a format carries the style.
struct StyleCase {
    const char* name;
    QToolButton* TfmRVFEditor::*button;
    bool (*has)(const QTextCharFormat&);
};

const StyleCase kStyles[] = {
    {"bold", &TfmRVFEditor::btnBold,
     [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
    {"italic", &TfmRVFEditor::btnItalic, [](const QTextCharFormat& f) { return f.fontItalic(); }},
    {"underline", &TfmRVFEditor::btnUnderline,
     [](const QTextCharFormat& f) { return f.fontUnderline(); }},
};

} // namespace

TEST(CardEditor, ToggleTwiceGivesTheFirstFormatBackAndAddsOneFormatOnly)
{
    for (const StyleCase& sc : kStyles) {
        SCOPED_TRACE(sc.name);
        TfmRVFEditor ed;
        ed.EnsureBuilt();
        ed.RichViewEdit1->setPlainText(kSentence);
        // The format is captured before any click, so the final comparison proves the format comes
        // back unchanged and not merely without the style.
        const QTextCharFormat first = FormatAt(ed, 6);
        const int formatsBefore = ed.Document()->allFormats().size();
        QToolButton* button = ed.*sc.button;

        Select(ed, 6, 9); // "нет"
        button->click();
        EXPECT_TRUE(sc.has(FormatAt(ed, 6)));
        EXPECT_FALSE(sc.has(FormatAt(ed, 5))) << "outside the selection";
        EXPECT_FALSE(sc.has(FormatAt(ed, 9)));
        EXPECT_TRUE(button->isChecked());
        const int formatsAfterOne = ed.Document()->allFormats().size();
        // The first toggle may register exactly one new format in the document.
        EXPECT_EQ(formatsAfterOne, formatsBefore + 1);

        // Reselecting before every click keeps each toggle on the same three characters; six
        // clicks in total end with the style off.
        for (int i = 0; i < 5; ++i) { // off, on, off, on, off
            Select(ed, 6, 9);
            button->click();
        }
        EXPECT_FALSE(sc.has(FormatAt(ed, 6)));
        EXPECT_EQ(FormatAt(ed, 6), first);
        // An unchanged count shows that the repeated toggles reuse formats the document already
        // has.
        EXPECT_EQ(ed.Document()->allFormats().size(), formatsAfterOne);
    }
}

TEST(CardEditor, ButtonsFollowTheCursorAndUndoRedoWork)
{
    TfmRVFEditor ed;
    ed.EnsureBuilt();
    ed.RichViewEdit1->setPlainText(kSentence);
    // Bold and italic go on "Жалоб" as two separate clicks, which gives the two undo steps used
    // below.
    Select(ed, 0, 5);
    ed.btnBold->click();
    Select(ed, 0, 5);
    ed.btnItalic->click();

    QTextCursor c = ed.RichViewEdit1->textCursor();
    c.setPosition(3);
    ed.RichViewEdit1->setTextCursor(c);
    // Position 3 lies inside "Жалоб", so the buttons take that word's bold and italic.
    EXPECT_TRUE(ed.btnBold->isChecked());
    EXPECT_TRUE(ed.btnItalic->isChecked());
    EXPECT_FALSE(ed.btnUnderline->isChecked());
    c.setPosition(20);
    ed.RichViewEdit1->setTextCursor(c);
    // Position 20 lies in unstyled "спокойный", so both buttons clear.
    EXPECT_FALSE(ed.btnBold->isChecked());
    EXPECT_FALSE(ed.btnItalic->isChecked());

    ed.btnUndo->click(); // italic off again
    EXPECT_TRUE(FormatAt(ed, 2).fontWeight() >= QFont::Bold);
    EXPECT_FALSE(FormatAt(ed, 2).fontItalic());
    // The second undo takes back the bold, and the redo restores it.
    ed.btnUndo->click();
    EXPECT_FALSE(FormatAt(ed, 2).fontWeight() >= QFont::Bold);
    ed.btnRedo->click();
    EXPECT_TRUE(FormatAt(ed, 2).fontWeight() >= QFont::Bold);
    // Undo and redo touched only formats, never the text.
    EXPECT_EQ(ed.Document()->toPlainText(), kSentence);
}

TEST(CardEditor, SaveClosesWithOkAndTheCloseButtonCancels)
{
    struct Row {
        QToolButton* TfmRVFEditor::*button;
        int result;
    };
    // Each row pairs a button with the dialog result that clicking it must leave.
    for (const Row& row : {Row{&TfmRVFEditor::btnSave, QDialog::Accepted},
                           Row{&TfmRVFEditor::sSpeedButton1, QDialog::Rejected}}) {
        TfmRVFEditor ed;
        // open() shows the dialog without blocking, so the click closes it and the result can be
        // read straight after.
        ed.open();
        (ed.*row.button)->click();
        EXPECT_FALSE(ed.isVisible());
        EXPECT_EQ(ed.result(), row.result);
    }
}

TEST(CardEditor, LoadsACopyAndUsesArialForNormalText)
{
    QTextDocument source;
    source.setPlainText(kSentence);
    TfmRVFEditor ed;
    ed.LoadDocument(source);
    // The editor holds its own document, so edits in the editor cannot reach the source.
    EXPECT_NE(ed.Document(), &source);
    EXPECT_EQ(ed.Document()->toPlainText(), kSentence);
    EXPECT_EQ(ed.Document()->defaultFont().family(), "Arial");
    ed.RichViewEdit1->setPlainText("x");
    EXPECT_EQ(source.toPlainText(), kSentence);
}

// The edited card saved as RTF and read by an independent reader keeps its text and styles.
TEST(CardEditor, SavedDocumentKeepsTextAndStylesForUnrtf)
{
    PULVEX_REQUIRE_UNRTF();
    TfmRVFEditor ed;
    ed.EnsureBuilt();
    ed.RichViewEdit1->setPlainText(kSentence);
    Select(ed, 0, 5);
    ed.btnBold->click();
    Select(ed, 6, 9);
    ed.btnItalic->click();
    Select(ed, 11, 14);
    ed.btnUnderline->click();
    QTemporaryDir dir;
    // The name ends in .rvf, but the content is written as RTF by SaveRtfFile.
    const QString path = dir.filePath("Anamnez.rvf");
    ASSERT_TRUE(SaveRtfFile(path, *ed.Document()));
    const test::UnrtfRun unrtf = test::RunUnrtf(path, "--html");
    ASSERT_TRUE(unrtf.finished);
    // Numeric entities are decoded so the Cyrillic words can be matched as text.
    const QString text = test::WithNumericEntitiesDecoded(unrtf.output);
    // unrtf 0.21 closes a run's tags before characters written as \'xx, so the
    // word follows its (empty) tag instead of sitting inside it.
    for (const auto& [tag, word] : {std::pair{"b", "Жалоб"}, {"i", "нет"}, {"u", "сон"}}) {
        // For "b" the pattern accepts "<b>Жалоб", "<b></b>Жалоб" and either form with any number
        // of "</font>" after the tags.
        const QRegularExpression styled(QStringLiteral("<%1>(</%1>)?(</font>)*%2").arg(tag, word));
        EXPECT_TRUE(text.contains(styled)) << tag << " " << text.toStdString();
    }
    EXPECT_TRUE(text.contains("давление в норме")) << text.toStdString();
}

// The print button asks for a printer in a high resolution and prints the card on it.
TEST(CardEditor, PrintButtonPrintsTheCardOnAHighResolutionPrinter)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("card.pdf");
    TfmRVFEditor ed;
    ed.EnsureBuilt();
    ed.RichViewEdit1->setPlainText(kSentence);
    int asked = 0;
    int resolution = 0;
    // The hook stands in for the printer dialog; redirecting the printer to a PDF file lets the
    // print run with no real printer, and returning true lets it go on.
    ed.AskPrinter = [&](QPrinter& printer, QWidget* owner) {
        ++asked;
        EXPECT_EQ(owner, &ed);
        resolution = printer.resolution();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ed.btnPrint->click();
    EXPECT_EQ(asked, 1);
    // The expected resolution comes from a fresh HighResolution printer rather than a fixed
    // number.
    EXPECT_EQ(resolution, QPrinter(QPrinter::HighResolution).resolution());
    EXPECT_GT(resolution, QPrinter(QPrinter::ScreenResolution).resolution());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A file that starts with the PDF header shows that the card was actually printed.
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler method by its name, "open", so it must be a slot with
    // this signature.
    void open(const QUrl& url) { urls << url; }
};
} // namespace

TEST(AboutBox, LabelClickOpensTheSiteAndThePictureIsThere)
{
    UrlCatcher catcher;
    // The scheme is taken from the site address, so the handler catches exactly that link instead
    // of a real browser opening it.
    const QString scheme = QUrl(QString::fromLatin1(ProgramSiteAddress)).scheme();
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    TfmAbout box;
    ASSERT_FALSE(box.Image1->pixmap().isNull());
    EXPECT_GT(box.Image1->pixmap().width(), 100);
    EXPECT_TRUE(box.sLabelFX1->text().contains(QString::fromLatin1(ProgramSiteAddress)));
    EXPECT_EQ(box.sLabelFX1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box.size(), QSize(649, 366));
    box.show();
    QTest::mouseClick(box.sLabelFX1, Qt::LeftButton);
    // The handler is removed before any ASSERT can end the test, so it never outlives the catcher.
    QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QString::fromLatin1(ProgramSiteAddress)));
    box.sButton1->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(AlgorithmSetup, WholeNumberEditsStartAtZeroAndButtonsClose)
{
    TfmAlgorithmSetup dlg;
    dlg.EnsureBuilt();
    // All three spin boxes take whole steps of 1 and start at 0.
    for (QSpinBox* e : {dlg.eTFreq, dlg.eMinQT, dlg.eMaxQT}) {
        EXPECT_EQ(e->value(), 0);
        EXPECT_EQ(e->singleStep(), 1);
    }
    EXPECT_FALSE(dlg.cbBiTwave->isChecked());
    dlg.open();
    dlg.sButton2->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The first click closed the dialog, so it is opened again before the second button.
    dlg.open();
    dlg.sButton1->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

#include "test_small_dialogs.moc"

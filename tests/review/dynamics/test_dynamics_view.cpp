// The dynamics report window: the template filled with the four chart
// pictures, the series of the sessions, and nothing read without a template.
#include "DynamicsFixture.h"

#include "common/GrabPicture.h"
#include "platform/richtext/RichTextFile.h"
#include "review/dynamics/Dynamics.h"
#include "shell/lang/LangTables.h"
#include "tests/review/conclusion/DocumentImages.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTextCursor>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

using namespace pulvex;

namespace {

// Folder of the templates that ship with the program, in the source tree. The first test reads
// both languages from here rather than from the temporary folder.
const QString kShipped = QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/");

class DynamicsWindow : public DynamicsTest {
protected:
    void SetUp() override
    {
        DynamicsTest::SetUp();
        ASSERT_TRUE(templates.isValid());
        // Execute shows the window through this hook. Returning at once keeps the test from
        // blocking, and counting each call lets a test check that the window was shown once per
        // Execute.
        form.ExecDialog = [this](QDialog&) {
            ++shown;
            return 0;
        };
    }
    // The file always gets the same name in the temporary folder. Truncate makes a second call in
    // one test replace the earlier text instead of adding to it.
    QString WriteTemplate(const QByteArray& rtf)
    {
        const QString file = templates.filePath("ConclusionAll.Russian.rtf");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(rtf);
        return file;
    }
    void Use(const QString& file)
    {
        // TemplateFile is a callable that yields the template path. Tests that clear it to nullptr
        // make the form look the template up in LangDir under LanguageName instead.
        form.TemplateFile = [file] { return file; };
    }
    int SeriesPoints()
    {
        int n = 0;
        // The counts of all eight chart series are summed. A total of 0 shows that no session was
        // read into any chart.
        for (QLineSeries* s : {form.Series1, form.Series2, form.Series_TP, form.Series_IN,
                               form.Series_LF, form.Series_HF, form.Series_AMo, form.Series_BP})
            n += s->count();
        return n;
    }
    void Grab(QWidget& w, const char* name) { pulvex::test::GrabPicture(w, name); }

    QTemporaryDir templates;
    TfmDynamics form;
    int shown = 0;
};

TEST_F(DynamicsWindow, ShippedTemplateGetsTheFourChartsOfTheSessions)
{
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        Use(kShipped + "ConclusionAll." + language + ".rtf");
        form.Execute(seanceID);
        QTextDocument* doc = form.rvECGConclusion->document();
        // Each language must give four pictures and no leftover "$CHART" text. The document must
        // also end up unmodified and read-only, so filling the template does not count as a user
        // edit.
        EXPECT_EQ(ImageCount(*doc), 4);
        EXPECT_FALSE(doc->toPlainText().contains("$CHART"));
        EXPECT_FALSE(doc->isModified());
        EXPECT_TRUE(form.rvECGConclusion->isReadOnly());
    }
    // The window was shown once for each of the two languages.
    EXPECT_EQ(shown, 2);
    // Sessions 1, 3, 5 and 6; the two beats of session 2 make no point.
    QList<double> xs;
    // The x values of the BP series are session numbers, so the points show which sessions gave
    // data.
    for (const QPointF& p : form.Series_BP->points())
        xs << p.x();
    EXPECT_EQ(xs, (QList<double>{1, 3, 5, 6}));
    // Eight series with one point for each of the four sessions gives 32 points.
    EXPECT_EQ(SeriesPoints(), 8 * 4);
    form.resize(820, 900);
    Grab(form, "dynamics_report.png");
    // The second picture is taken scrolled to the end, so the lower charts show as well.
    QScrollBar* bar = form.rvECGConclusion->verticalScrollBar();
    bar->setValue(bar->maximum());
    Grab(form, "dynamics_report_end.png");
}

TEST_F(DynamicsWindow, TemplateWithoutPlaceholdersIsShownUnchanged)
{
    // $CHART_SPECTRUM$ is not a name the form replaces. The tests below show that it stays as text
    // and that no picture is added for it.
    const QString file =
        WriteTemplate("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First line\\par {\\b bold} "
                      "$CHART_SPECTRUM$\\par}");
    QTextDocument expected;
    // The expected text comes from loading the same file directly, so only the form's changes
    // could make the two differ.
    ASSERT_TRUE(LoadRtfFile(file, &expected));
    Use(file);
    form.Execute(seanceID);
    EXPECT_EQ(form.rvECGConclusion->toPlainText(), expected.toPlainText());
    EXPECT_EQ(ImageCount(*form.rvECGConclusion->document()), 0);
}

TEST_F(DynamicsWindow, PlaceholderWrittenTwiceGetsTwoPictures)
{
    // The same chart name is written twice, the second time in lower case. Each occurrence must
    // get its own picture, so the match ignores case.
    Use(WriteTemplate("{\\rtf1\\ansi Start $CHART_RR$\\par middle $chart_rr$ end\\par}"));
    form.Execute(seanceID);
    QTextDocument* doc = form.rvECGConclusion->document();
    EXPECT_EQ(ImageCount(*doc), 2);
    EXPECT_FALSE(doc->toPlainText().contains("chart", Qt::CaseInsensitive));
    // The text between the two placeholders must survive the replacement.
    EXPECT_TRUE(doc->toPlainText().contains("middle"));
}

TEST_F(DynamicsWindow, NoTemplateShowsAnEmptyReportAndReadsNoSession)
{
    // The language folder without a "ConclusionAll" template.
    const QString oldDir = LangDir, oldName = LanguageName;
    // LangDir and LanguageName are globals. They are restored right after Execute, before any
    // check, so a failed expectation cannot leave them changed for later tests.
    LangDir = templates.path();
    LanguageName = "Russian";
    form.TemplateFile = nullptr;
    // Text from an earlier use must be cleared even though no template is found.
    form.rvECGConclusion->setPlainText("left over");
    form.Execute(seanceID);
    LangDir = oldDir;
    LanguageName = oldName;
    EXPECT_TRUE(form.rvECGConclusion->document()->isEmpty());
    // No series points and no RR entries show that no session data was read.
    EXPECT_EQ(SeriesPoints(), 0);
    EXPECT_TRUE(form.RRList.empty());
    // The window is still shown once, with an empty report.
    EXPECT_EQ(shown, 1);
}

TEST_F(DynamicsWindow, TemplateIsFoundInAnyLetterCase)
{
    const QString oldDir = LangDir, oldName = LanguageName;
    LangDir = templates.path();
    LanguageName = "Russian";
    // The file name differs only in letter case from what the form looks for. Finding it shows the
    // lookup ignores case.
    QFile::rename(WriteTemplate("{\\rtf1\\ansi $CHART_LF_HF$\\par}"),
                  templates.filePath("CONCLUSIONALL.russian.RTF"));
    form.TemplateFile = nullptr;
    form.Execute(seanceID);
    LangDir = oldDir;
    LanguageName = oldName;
    EXPECT_EQ(ImageCount(*form.rvECGConclusion->document()), 1);
    // The single LF/HF placeholder gives one picture. The LF series still gets one point for each
    // of the four sessions.
    EXPECT_EQ(form.Series_LF->count(), 4);
}

TEST_F(DynamicsWindow, CopyButtonCopiesTheSelectionAndCloseButtonCloses)
{
    Use(WriteTemplate("{\\rtf1\\ansi Heading\\par Body\\par}"));
    form.Execute(seanceID);
    QTextCursor c(form.rvECGConclusion->document());
    // The selection runs from the start of the document to the end of the first block, which is
    // the text "Heading".
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    form.rvECGConclusion->setTextCursor(c);
    // sSpeedButton1 copies the selection and sSpeedButton2 hides the window.
    form.sSpeedButton1->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Heading");
    form.show();
    form.sSpeedButton2->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace

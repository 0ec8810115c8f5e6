// The conclusion on the results view's Statistics tab: filled after every
// analysis from the shipped template, emptied with the view.
#include "DocumentImages.h"
#include "common/GrabPicture.h"
#include "platform/richtext/RtfWriter.h"
#include "plots/SignalPlot.h"
#include "review/SignalsView.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "review/conclusion/PictureScrollBar.h"
#include "shell/options/Options.h"
#include "tests/review/ReviewFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <QUrl>

#include <functional>

using namespace pulvex;

namespace {

const QString kTemplate =
    QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/Conclusion.Russian.rtf");

class ConclusionInView : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        DecimalSeparator = u',';
        OnlineVariant = true;
        SetCardTextsSource([] { return TCardTexts{"Анна", "Иванова", "30", "170", "65", "W"}; });
    }
    void TearDown() override
    {
        SetCardTextsSource({});
        OnlineVariant = false;
        DecimalSeparator = u'.';
        ReviewTest::TearDown();
    }
    static void UseTemplate(TfmSignalsview& v, const QString& file)
    {
        v.rvECGConclusion->TemplateOf = [file](const QString&) { return file; };
    }
    // The shipped template in dir, to be changed there.
    static QString CopyOfTemplate(const QTemporaryDir& dir)
    {
        const QString file = dir.filePath(QStringLiteral("Conclusion.Russian.rtf"));
        return QFile::copy(kTemplate, file) ? file : QString();
    }
    // The seance's conclusion on screen, on the Statistics tab.
    void ShowOnItsTab(TfmSignalsview& v, const QString& file)
    {
        UseTemplate(v, file);
        v.resize(1000, 700);
        v.show();
        v.SetSessionView(seanceID);
        v.SetSessionID(seanceID);
        v.sPageControl1->setCurrentWidget(v.tsECGResults);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(ConclusionInView, EveryAnalysisFillsTheConclusionWithoutTakingTheFocus)
{
    TfmSignalsview v;
    UseTemplate(v, kTemplate);
    QLineEdit other;
    other.show();
    other.setFocus();
    v.show();
    v.SetSessionView(seanceID);
    v.SetSessionID(seanceID);
    QApplication::processEvents();
    TConclusionDisplay* c = v.rvECGConclusion;
    EXPECT_EQ(c->parentWidget(), v.tsECGResults);
    // Not on show: filled when asked for.
    EXPECT_TRUE(c->IsPending());
    const QString text = c->Conclusion()->toPlainText();
    EXPECT_FALSE(QRegularExpression("\\$[A-Za-z_%]+\\$").match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains("Анна"));
    EXPECT_TRUE(text.contains("(" + QString::number(v.Model.RealSessionDuration) + " сек.)"))
        << text.toStdString();
    EXPECT_GT(v.Model.RealSessionDuration, 50);
    EXPECT_TRUE(text.contains("22,5 (Норма)"));
    EXPECT_EQ(ImageCount(*c->document()), 2);
    EXPECT_TRUE(c->isReadOnly());
    EXPECT_NE(QApplication::focusWidget(), c);

    // A correction's analysis replaces it; on show it is filled at once.
    v.sPageControl1->setCurrentWidget(v.tsECGResults);
    QApplication::processEvents();
    v.Model.DeleteBeat(5);
    v.Recalculate();
    EXPECT_TRUE(c->IsPending());
    QApplication::processEvents();
    EXPECT_FALSE(c->IsPending());
    EXPECT_TRUE(c->isReadOnly());
    EXPECT_NE(QApplication::focusWidget(), c);

    // Emptied with the view.
    v.SetSessionID(QString());
    EXPECT_TRUE(c->Conclusion()->isEmpty());
    EXPECT_TRUE(c->isReadOnly());
}

TEST_F(ConclusionInView, WithoutATemplateTheTabStaysEmpty)
{
    TfmSignalsview v;
    UseTemplate(v, QString());
    v.SetSessionView(seanceID);
    v.SetSessionID(seanceID);
    EXPECT_TRUE(v.rvECGConclusion->Conclusion()->isEmpty());
    EXPECT_TRUE(v.rvECGConclusion->isReadOnly());
}

TEST_F(ConclusionInView, FiveMinuteSeanceRendered)
{
    TSeanceData s;
    ASSERT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
    const auto fiveMinutes = reviewtest::MakeBeats(300, 800, 45);
    ASSERT_TRUE(reviewtest::WriteECG(s.ID + "ECG.bfd", 300, 500, fiveMinutes));
    ASSERT_TRUE(reviewtest::WriteRR(s.ID + "RR.bfd", fiveMinutes));
    TfmSignalsview v;
    UseTemplate(v, kTemplate);
    v.resize(1000, 1400);
    v.show();
    v.SetSessionView(s.ID);
    v.SetSessionID(s.ID);
    v.sPageControl1->setCurrentWidget(v.tsECGResults);
    QApplication::processEvents();
    EXPECT_EQ(ImageCount(*v.rvECGConclusion->Conclusion()), 2);
    test::GrabPicture(v, "conclusion_five_minutes.png");
    // A refill on screen (a correction's) looks as the fill before it: scroll bars, widths,
    // pictures.
    v.resize(1000, 700);
    QApplication::processEvents();
    const QImage shown = v.grab().toImage();
    v.Recalculate();
    QApplication::processEvents();
    const QImage refilled = v.grab().toImage();
    EXPECT_TRUE(refilled == shown);
    refilled.save(PULVEX_BINARY_DIR "/grabs/conclusion_five_minutes_refilled.png");
}

TEST_F(ConclusionInView, TheSeanceDateIsReadByTheSessionIdentifier)
{
    TSeanceData s;
    s.Date = QStringLiteral("12-03-2024 10:15:00");
    ASSERT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
    EXPECT_EQ(SeanceDateText(&db, s.ID), s.Date);
    EXPECT_EQ(SeanceDateText(&db, s.ID + "2_"), s.Date); // a sub-session: its seance's
    EXPECT_EQ(SeanceDateText(&db, patientID + "missing/"), "");
    EXPECT_EQ(SeanceDateText(nullptr, s.ID), "");
}

// Fills after corrections, new pictures, another card, and after the template changed on
// disk, give the document that a fresh read of the template gives.
TEST_F(ConclusionInView, EveryFillEqualsOneFromTheTemplateFileReadAnew)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir);
    ASSERT_FALSE(file.isEmpty());
    TfmSignalsview v;
    UseTemplate(v, file);
    TConclusionDisplay* c = v.rvECGConclusion;
    QImage rr(64, 24, QImage::Format_ARGB32_Premultiplied), spectrum = rr;
    rr.fill(Qt::red);
    spectrum.fill(Qt::blue);
    c->RRPicture = [&](const QSize&) { return rr; };
    c->SpectrumPicture = [&](const QSize&) { return spectrum; };
    v.SetSessionView(seanceID);
    v.SetSessionID(seanceID);
    const auto html = [](const QTextDocument& doc) {
        return doc.toHtml().replace(QRegularExpression("rtfimage:\\d+"), "image");
    };
    // What a fill from the file gives: its text, and the file a save writes.
    const auto expected = [&] {
        QTextEdit reference;
        TConclusionData data{CurrentCardTexts(),
                             v.Model.RealSessionDuration,
                             v.Model.Indices,
                             v.Model.IndicesValid,
                             rr,
                             spectrum};
        FillConclusionDocument(reference.document(), file, data);
        return std::make_pair(html(*reference.document()), WriteRtf(*reference.document()));
    };
    const std::function<void()> steps[] = {
        [] {},
        [&] { v.Model.DeleteBeat(5); },
        [&] {
            rr.fill(Qt::green);
            v.Model.DeleteBeat(7);
        },
        [] { SetCardTextsSource([] { return TCardTexts{"", "Петров", "41", "", "80", "M"}; }); },
        [&] {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray rtf = f.readAll().replace("$NAME$", "$AGE$ $NAME$");
            ASSERT_TRUE(f.resize(0) && f.write(rtf) == rtf.size());
            f.close();
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                      QFileDevice::FileModificationTime));
        },
        [&] { v.Model.DeleteBeat(9); },
    };
    const QTextDocument* held = c->document(); // a reader may keep the document
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        v.Recalculate();
        ASSERT_EQ(c->Conclusion(), held) << "step " << i;
        const auto [text, rtf] = expected();
        EXPECT_EQ(html(*held), text) << "step " << i;
        EXPECT_TRUE(WriteRtf(*held) == rtf) << "step " << i;
        EXPECT_TRUE(c->isReadOnly());
    }
}

// A correction with the tab on screen puts in only the values that changed, all in one edit:
// the document is laid out once (value by value, its table of numbers was laid out again for
// each) and not built again. It looks as the same analysis filled from the template.
TEST_F(ConclusionInView, ACorrectionOnScreenReplacesOnlyTheValuesThatChanged)
{
    TfmSignalsview v;
    ShowOnItsTab(v, kTemplate);
    TConclusionDisplay* c = v.rvECGConclusion;
    ASSERT_FALSE(c->IsPending());
    const int length = c->document()->characterCount();
    int changes = 0, largest = 0;
    const auto counter = QObject::connect(c->document(), &QTextDocument::contentsChange,
                                          [&](int, int removed, int added) {
                                              ++changes;
                                              largest = std::max({largest, removed, added});
                                          });
    v.Model.DeleteBeat(5);
    v.Recalculate();
    QApplication::processEvents();
    QObject::disconnect(counter);
    EXPECT_FALSE(c->IsPending());
    EXPECT_EQ(changes, 1);
    EXPECT_LT(largest, length / 2) << "of " << length;
    const QImage refilled = v.grab().toImage();
    // What the screen shows once the repaints are through: the new values and pictures
    // drawn where they stand.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(v.screen()->grabWindow(v.winId()).toImage().convertToFormat(refilled.format()) ==
                refilled);
    c->ClearDisplay();
    v.Recalculate();
    QApplication::processEvents();
    EXPECT_TRUE(v.grab().toImage() == refilled);
}

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        Paints += e->type() == QEvent::Paint;
        return false;
    }
};

// The first picture of the document, as its pixels.
QImage FirstPicture(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QVariant v =
                doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            return v.userType() == QMetaType::QPixmap ? v.value<QPixmap>().toImage()
                                                      : v.value<QImage>();
        }
    return {};
}

} // namespace

// The interval picture shows the intervals, not their colours: excluding an interval or
// including it again leaves the picture as it was, and the chart is not drawn for it; a
// deleted beat has it drawn anew. Either way the conclusion holds what the chart draws.
TEST_F(ConclusionInView, TheIntervalPictureIsDrawnAgainOnlyWhenTheIntervalsChange)
{
    TfmSignalsview v;
    ShowOnItsTab(v, kTemplate);
    TConclusionDisplay* c = v.rvECGConclusion;
    SignalPlot* chart = v.AnalysisDisplays->RRCopy();
    PaintCounter counter;
    chart->installEventFilter(&counter);
    struct Step {
        const char* name;
        std::function<void()> correct;
        bool drawn;
    };
    const Step steps[] = {
        {"an interval excluded", [&] { v.Model.SetIntervalBad(4, true); }, false},
        {"and included again", [&] { v.Model.SetIntervalBad(4, false); }, false},
        {"a beat deleted", [&] { v.Model.DeleteBeat(6); }, true},
        {"an interval of the new list excluded", [&] { v.Model.SetIntervalBad(6, true); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        counter.Paints = 0;
        const int laidOver = chart->strokesLaidOver();
        step.correct();
        // A new picture's line is drawn on the pool while the other displays are filled.
        EXPECT_EQ(chart->preparedStrokes() > 0, step.drawn);
        QApplication::processEvents();
        ASSERT_FALSE(c->IsPending());
        EXPECT_EQ(counter.Paints > 0, step.drawn);
        EXPECT_EQ(chart->strokesLaidOver() - laidOver, step.drawn ? 1 : 0);
        const QImage shown = FirstPicture(*c->document());
        EXPECT_FALSE(shown.isNull());
        EXPECT_TRUE(shown == RenderChartPicture(chart, kConclusionChartSize));
    }
    // Off screen, the conclusion waits to be shown: nothing is drawn ahead for it.
    v.sPageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    v.Model.DeleteBeat(8);
    EXPECT_EQ(chart->preparedStrokes(), 0);
}

namespace {

// The kinds of the document's pictures as its resources hold them.
QList<int> PictureKinds(const QTextDocument& doc)
{
    QList<int> kinds;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                kinds << doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                             .userType();
        }
    return kinds;
}

} // namespace

// A correction's new pictures are pixmaps before its edit ends: the layout that follows the
// edit, and every paint, would convert a picture kept as an image (a copy and a scan of a few
// megabytes each time).
TEST_F(ConclusionInView, ACorrectionsPicturesAreLaidOutAsPixmaps)
{
    TfmSignalsview v;
    ShowOnItsTab(v, kTemplate);
    QTextDocument* doc = v.rvECGConclusion->document();
    QList<QList<int>> seen;
    const auto watch =
        QObject::connect(doc, &QTextDocument::contentsChange, [&] { seen << PictureKinds(*doc); });
    v.Model.DeleteBeat(5); // a new interval picture
    v.Recalculate();
    QApplication::processEvents();
    QObject::disconnect(watch);
    ASSERT_FALSE(seen.isEmpty());
    for (const QList<int>& kinds : seen) {
        EXPECT_FALSE(kinds.isEmpty());
        for (int kind : kinds)
            EXPECT_EQ(QString::fromLatin1(QMetaType(kind).name()), QStringLiteral("QPixmap"));
    }
}

// A fill from the template (here one changed on disk) while the scroll bar shows lays the
// document out at the editor's width alone: neither at the template's page size nor, with
// the scroll bar gone with the emptied document, at the width without it.
TEST_F(ConclusionInView, AFillFromTheTemplateIsLaidOutAtTheEditorsWidthOnly)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir);
    ASSERT_FALSE(file.isEmpty());
    TfmSignalsview v;
    ShowOnItsTab(v, file);
    TConclusionDisplay* c = v.rvECGConclusion;
    ASSERT_TRUE(c->verticalScrollBar()->isVisible());
    const int width = c->viewport()->width();
    std::vector<double> widths;
    QObject::connect(c->document()->documentLayout(),
                     &QAbstractTextDocumentLayout::documentSizeChanged, c,
                     [&](const QSizeF& size) { widths.push_back(size.width()); });
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                  QFileDevice::FileModificationTime));
    }
    v.Recalculate();
    QApplication::processEvents();
    EXPECT_FALSE(widths.empty());
    for (double w : widths)
        EXPECT_LE(w, width);
    EXPECT_EQ(c->viewport()->width(), width);
}

// The scroll bar that keeps its picture shows what a scroll bar draws, in every state it
// is drawn in without the mouse, and draws again when one of them changes.
TEST(PictureScrollBar, ShowsWhatAScrollBarDraws)
{
    PictureScrollBar kept(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    const auto picture = [](QScrollBar& bar, qreal ratio) {
        QImage image(bar.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::red);
        bar.render(&image);
        return image;
    };
    struct Step {
        const char* name;
        std::function<void(QScrollBar&)> change;
    };
    const Step steps[] = {
        {"at the start", [](QScrollBar& b) { b.setRange(0, 1000), b.setPageStep(100); }},
        {"drawn again unchanged", [](QScrollBar&) {}},
        {"in the middle", [](QScrollBar& b) { b.setValue(450); }},
        {"at the end", [](QScrollBar& b) { b.setValue(1000); }},
        {"another length", [](QScrollBar& b) { b.setRange(0, 20000); }},
        {"taller", [](QScrollBar& b) { b.resize(17, 900); }},
        {"disabled", [](QScrollBar& b) { b.setEnabled(false); }},
        {"another palette", [](QScrollBar& b) { b.setPalette(QPalette(Qt::darkCyan)); }},
    };
    kept.resize(17, 701);
    plain.resize(17, 701);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(kept);
        step.change(plain);
        for (const qreal ratio : {1.0, 2.0})
            EXPECT_TRUE(picture(kept, ratio) == picture(plain, ratio)) << "ratio " << ratio;
    }
}

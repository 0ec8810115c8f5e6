// The index bars, the hint balloon and the Indexes tab in the results view.
#include "review/SignalsView.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/indexes/IntIndexesBars.h"
#include "review/indexes/IntIndexesDisplay.h"
#include "review/indexes/MyHintControls.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/options/Options.h"
#include "tests/review/ReviewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace pulvex;

namespace {

QString GrabDir()
{
    // Pictures saved by these tests go to this folder in the build tree, which is made if missing.
    const QString dir = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(dir);
    return dir;
}

void Move(QWidget* w, int x, int y)
{
    // Sends a plain mouse move with no button held, using both local and global points. sendEvent
    // is synchronous, so the bar's handler and its hint callback have run before Move returns.
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

class IndexBars : public ::testing::Test {
protected:
    // The index pictures are looked up under the application folder, so it is set before any bar
    // is made.
    void SetUp() override { SetAppDir(QStringLiteral(PULVEX_APP_DIR "/")); }
};

} // namespace

TEST_F(IndexBars, PicturesShippedAndFoundWithoutCase)
{
    // The program's pictures are part of the build: missing ones are a fault here.
    TsAdaptBar a;
    TsBiolStarBar b;
    TsIndZdorovBar h;
    TsIndStressBar s;
    for (TIndBar* bar : std::initializer_list<TIndBar*>{&a, &b, &h, &s}) {
        // The class name in the message shows which bar's picture is missing.
        EXPECT_FALSE(bar->img.isNull()) << bar->metaObject()->className();
        EXPECT_FALSE(bar->imgThumb.isNull()) << bar->metaObject()->className();
    }
    // The stress bar keeps a second picture for its 3000 scale.
    EXPECT_FALSE(s.img2.isNull());
    EXPECT_FALSE(LoadIndexPicture(QStringLiteral("ZDOROVIE.PNG")).isNull());
    // An unknown name gives a null image, not a failure.
    EXPECT_TRUE(LoadIndexPicture(QStringLiteral("nothing.png")).isNull());
}

TEST_F(IndexBars, StressScaleSwitchesAbove1000)
{
    TsIndStressBar s;
    s.resize(120, 460);
    // Labels are built on the first SetPosition, yet the maximum already starts at 1000.
    EXPECT_TRUE(s.Labels.empty()); // until the first value
    EXPECT_EQ(s.Maximum(), 1000);
    s.SetPosition(1000);
    EXPECT_EQ(s.Maximum(), 1000);
    EXPECT_EQ(s.Labels.size(), 8u);
    // cacheKey compares image identity, so this shows which of the two stored pictures is the
    // current one.
    EXPECT_EQ(s.img.cacheKey(), s.img1.cacheKey());
    s.SetPosition(1000.5f);
    EXPECT_EQ(s.Maximum(), 3000);
    ASSERT_EQ(s.Labels.size(), 9u);
    EXPECT_EQ(s.Labels.back().L, "3000");
    EXPECT_EQ(s.img.cacheKey(), s.img2.cacheKey());
    // The marker follows the larger scale: 1000.5 stands just below the upper third.
    EXPECT_NEAR(s.ThumbRect.center().y(), s.BarRect.y() + s.BarRect.height() / 3, 1.5);
    // Going back to 1000 or less restores the small scale, its eight labels and the first picture.
    s.SetPosition(500);
    EXPECT_EQ(s.Maximum(), 1000);
    EXPECT_EQ(s.Labels.size(), 8u);
    EXPECT_EQ(s.img.cacheKey(), s.img1.cacheKey());
}

TEST_F(IndexBars, HoverReportsEachRegionChangeOnce)
{
    QWidget host;
    host.resize(500, 200);
    auto* bar = new TsAdaptBar(&host);
    // Each Adaptation region is added with its default text, so hovering can find a region.
    bar->SetBounds(0, 0, 420, 100);
    for (const TRegionDef& d : RegionDefs(TIndexKind::Adaptation))
        bar->AddRegion(d.V1, d.V2, d.Color, QString::fromUtf8(d.Default));
    host.show();
    // A bar 100 pixels for 0..100: one value per pixel.
    bar->BarRect = QRectF(10, 10, 100, 20);
    struct Call {
        int x, y;
        const TRegionInfo* ri;
    };
    std::vector<Call> calls;
    // The callback gets the bar, the pointer position and the hovered region, or null when no
    // region is hovered.
    bar->OnShowHint = [&](TIndBar* s, int x, int y, const TRegionInfo* ri) {
        EXPECT_EQ(s, bar);
        calls.push_back({x, y, ri});
    };
    Move(bar, 60, 20); // 50: the upper bound of 30..50 lies in 50..80
    // These two moves stay inside 50..80, so they report nothing.
    Move(bar, 65, 20);
    Move(bar, 89, 15);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_NE(calls[0].ri, nullptr);
    EXPECT_EQ(calls[0].ri->V1, 50);
    EXPECT_EQ(calls[0].x, 60);
    Move(bar, 45, 20); // 35
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].ri->V1, 30);
    // x 110 is the value 100, which lies outside every region, so a null region is reported.
    Move(bar, 110, 20); // the bar's maximum: no region
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].ri, nullptr);
    // Re-entering the region reports it (call 4), and leaving the bar downward reports null (call
    // 5).
    Move(bar, 45, 20);
    Move(bar, 45, 40); // below the bar
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].ri, nullptr);
    Move(bar, 45, 20);
    // Hovering again gives call 6. Leaving the widget gives call 7 with a null region and position
    // 0 and clears the current region.
    Leave(bar);
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[6].ri, nullptr);
    EXPECT_EQ(calls[6].x, 0);
    EXPECT_EQ(bar->CurrRegion(), nullptr);
    Leave(bar); // nothing to clear: no call
    EXPECT_EQ(calls.size(), 7u);
}

TEST_F(IndexBars, BalloonHeightFadeAndHide)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    TMyHintWindow hint(&window);
    // The balloon hides itself after 30 seconds, and its fade advances every 10 ms.
    EXPECT_EQ(hint.Timer.interval(), 30000);
    EXPECT_EQ(hint.AnimationTimer.interval(), 10);
    EXPECT_EQ(hint.focusPolicy(), Qt::NoFocus);
    // The balloon takes neither focus nor mouse events, so it cannot steal the hover from the bar
    // beneath it.
    EXPECT_TRUE(hint.testAttribute(Qt::WA_TransparentForMouseEvents));

    const QString title = QStringLiteral("500 - 1000");
    // Three copies of the first stress text force wrapping at width 300, so the height must grow
    // by more than 30 pixels over a short text.
    const QString longText = QString::fromUtf8(RegionDefs(TIndexKind::Stress)[0].Default).repeated(3);
    const int oneLine = hint.CalcHintHeight(300, title, QStringLiteral("Кратко."));
    const int wrapped = hint.CalcHintHeight(300, title, longText);
    EXPECT_GT(wrapped, oneLine + 30);
    const QPoint origin = window.mapToGlobal(QPoint(100, 100));
    // ActivateHint takes global coordinates, while pos is relative to the parent window, so the
    // balloon lands at (100, 100).
    hint.ActivateHint(origin.x(), origin.y(), 300, 0xFF00FF00u, title, longText);
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.size(), QSize(300, wrapped));
    EXPECT_EQ(hint.Picture().size(), QSize(300, wrapped));
    EXPECT_EQ(hint.pos(), QPoint(100, 100));
    // Always orange, whatever colour the caller passes.
    EXPECT_EQ(hint.Picture().pixelColor(150, 5).red(), 255);
    EXPECT_NEAR(hint.Picture().pixelColor(150, 5).green(), 165, 2);
    // The text of the last line lies inside the balloon: measured as drawn.
    QImage text = hint.Picture();
    int lowestDark = 0;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 10; x < 280; ++x)
            if (qGray(text.pixel(x, y)) < 60 && qAlpha(text.pixel(x, y)) > 200)
                lowestDark = y;
    EXPECT_GT(lowestDark, wrapped - hint.ShadowOffset - 30);
    EXPECT_LT(lowestDark, wrapped - hint.ShadowOffset);

    // The fade: 13, 26, 38, ..., 242, 255, then the timer stops.
    std::vector<int> alphas{hint.Alpha()};
    // The 40-step cap stops the loop if the timer never stops.
    while (hint.AnimationTimer.isActive() && alphas.size() < 40) {
        hint.AnimationStep();
        alphas.push_back(hint.Alpha());
    }
    // These are 255·k/20 for k = 1..20, with halves going to the even neighbour; for example 25.5
    // gives 26 and 76.5 gives 76.
    const std::vector<int> expected{13,  26,  38,  51,  64,  76,  89,  102, 115, 128,
                                    140, 153, 166, 178, 191, 204, 217, 230, 242, 255};
    EXPECT_EQ(alphas, expected);
    EXPECT_FALSE(hint.AnimationTimer.isActive());

    // A new balloon starts its own fade instead of showing at full opacity.
    hint.ActivateHint(origin.x(), origin.y(), 300, 0, QString(), QStringLiteral("Только текст"));
    // The balloon restarts at the first fade step. An empty title and a zero colour are accepted,
    // and the height still follows CalcHintHeight for the text alone.
    EXPECT_EQ(hint.Alpha(), 13);
    EXPECT_EQ(hint.height(), hint.CalcHintHeight(300, QString(), QStringLiteral("Только текст")));
    // Kept inside the window near its bottom-right corner.
    const QPoint corner = window.mapToGlobal(QPoint(880, 690));
    // Asked to open at (880, 690) in a 900 × 700 window, the balloon is moved back so its right
    // and bottom edges meet the window's last pixel.
    hint.ActivateHint(corner.x(), corner.y(), 300, 0, title, longText);
    EXPECT_EQ(hint.geometry().right(), window.width() - 1);
    EXPECT_EQ(hint.geometry().bottom(), window.height() - 1);
    EXPECT_TRUE(window.grab().save(GrabDir() + "/review_indexes_balloon.png"));

    // Hides itself after its timer.
    hint.Timer.setInterval(50);
    hint.ActivateHint(origin.x(), origin.y(), 300, 0, title, longText);
    EXPECT_TRUE(hint.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!hint.isVisible(), 2000);
}

namespace {

class IndexesInView : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        SetAppDir(QStringLiteral(PULVEX_APP_DIR "/"));
        // Language tables are loaded so the view's texts and region hints exist. TearDown clears
        // them and the card-text source so later tests start without them.
        InitLanguage(QStringLiteral(PULVEX_APP_DIR "/"));
    }
    void TearDown() override
    {
        InitLanguage(QString());
        SetCardTextsSource({});
        ReviewTest::TearDown();
    }
    std::unique_ptr<TfmSignalsview> ShowSeance(double swingMs)
    {
        TSeanceData s;
        EXPECT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
        // The beats named fiveMinutes get a swing of swingMs. A small swing gives the rigid rhythm
        // that pushes the stress index high.
        const auto fiveMinutes = reviewtest::MakeBeats(300, 800, swingMs);
        EXPECT_TRUE(reviewtest::WriteECG(s.ID + "ECG.bfd", 300, 500, fiveMinutes));
        EXPECT_TRUE(reviewtest::WriteRR(s.ID + "RR.bfd", fiveMinutes));
        auto v = std::make_unique<TfmSignalsview>();
        // Any dialog the view opens returns at once, so the test does not block.
        v->ExecDialog = [](QDialog&) { return 1; };
        v->resize(1280, 800);
        v->show();
        // The session view is set first, then the ID, in that order. processEvents lets the layout
        // settle before any size is checked.
        v->SetSessionView(s.ID);
        v->SetSessionID(s.ID);
        QApplication::processEvents();
        return v;
    }
};

} // namespace

TEST_F(IndexesInView, TabShowsBarsTextsAndBalloon)
{
    // A rigid rhythm: the stress index passes 1000. The card has no height and weight.
    const auto view = ShowSeance(2);
    TfmSignalsview& v = *view;
    TIntIndexesDisplay* d = v.IntIndexes;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(v.sPageControl1->isTabVisible(v.sPageControl1->indexOf(v.tsintIndexes)));
    const TRRIndices& ind = v.Model.Indices;
    // The checks on the 3000 scale below only hold once the stress index is above 1000.
    ASSERT_GT(ind.IN, 1000);
    EXPECT_EQ(d->VBS->Position(), ind.IN);
    EXPECT_EQ(d->VBS->Maximum(), 3000);
    EXPECT_EQ(d->HB->Position(), ind.AMo);
    EXPECT_EQ(d->HBS->Position(), ind.LF_HF);
    // -2 is the health index's code for missing or unreadable height and weight. The text then
    // shows the "no height and weight" line instead of the fourth health category's text.
    EXPECT_EQ(d->VB->Position(), -2);
    const QString text = d->RVIntIndexes1->toPlainText();
    EXPECT_TRUE(text.contains(GetLangText("svf.intind1.nobody", QString()))) << text.toStdString();
    EXPECT_FALSE(text.contains(v.sIntIndexes_Health[3])) << text.toStdString();
    // Index 6 is the text of stress category 7, which covers 1000 and above.
    EXPECT_TRUE(text.contains(v.sIntIndexes_Stress[6])) << text.toStdString();

    v.sPageControl1->setCurrentWidget(v.tsintIndexes);
    QApplication::processEvents();
    EXPECT_GE(d->IntIndPanel->width(), 700);
    EXPECT_GE(d->IntIndPanel->height(), 500);
    // The copy button sits inside the text's top-right corner.
    const QRect rv = d->RVIntIndexes1->geometry();
    // The copy button is inset 4 pixels from the text's top-right corner.
    EXPECT_EQ(d->IntIndPCopy->geometry().right(), rv.right() - 4);
    EXPECT_EQ(d->IntIndPCopy->geometry().top(), rv.top() + 4);
    EXPECT_TRUE(v.grab().save(GrabDir() + "/review_indexes_tab_no_card.png"));

    // Height and weight on the card: a score and its category.
    SetCardTextsSource([] { return TCardTexts{"Иван", "Иванов", "40", "180", "75", "M"}; });
    v.Recalculate();
    SetCardTextsSource({});
    QApplication::processEvents();
    // The bar shows the same score the core function gives for the model's HR, TP and IN.
    EXPECT_EQ(d->VB->Position(),
              CalcHealthIndex("180", "75", "M", ind.HR, ind.TP, ind.IN));
    EXPECT_GT(d->VB->Position(), 0);
    EXPECT_FALSE(d->RVIntIndexes1->toPlainText().contains(GetLangText("svf.intind1.nobody", QString())));

    // Hovering the stress bar's crisis region opens the balloon left of the bar.
    TsIndStressBar* s = d->VBS;
    // On the 0..3000 stress scale, 2000 lies in the region that starts at 1000.
    const int y = int(VPosOfValue(TVScale::Stress, s->BarRect, 2000, 0, 3000));
    Move(s, int(s->BarRect.center().x()), y);
    ASSERT_NE(s->CurrRegion(), nullptr);
    EXPECT_EQ(s->CurrRegion()->V1, 1000);
    TMyHintWindow* hint = d->IndHintWindow();
    EXPECT_TRUE(hint->isVisible());
    // The balloon belongs to the top-level window, so it can be drawn beyond the bar's own panel.
    EXPECT_EQ(hint->parentWidget(), v.window());
    EXPECT_LT(hint->mapToGlobal(QPoint(0, 0)).x(), s->mapToGlobal(QPoint(0, 0)).x());
    // The fade is run to its end, so the saved picture shows the balloon fully opaque.
    while (hint->AnimationTimer.isActive())
        hint->AnimationStep();
    EXPECT_TRUE(v.grab().save(GrabDir() + "/review_indexes_tab_balloon.png"));
    Leave(s);
    EXPECT_FALSE(hint->isVisible());

    // The statistics table's hints use the same balloon.
    emit v.AnalysisDisplays->StatisticsHintRequested(QStringLiteral("Мода"),
                                                     v.mapToGlobal(QPoint(300, 300)), 300);
    EXPECT_TRUE(hint->isVisible());
    emit v.AnalysisDisplays->StatisticsHintHidden();
    EXPECT_FALSE(hint->isVisible());

    // The whole text to the clipboard in three forms.
    d->sbIntIndCopy->click();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->hasHtml());
    EXPECT_EQ(clip->text(), d->RVIntIndexes1->toPlainText());
    // The clipboard gets HTML, plain text equal to the shown text, and RTF.
    EXPECT_TRUE(clip->data("text/rtf").startsWith("{\\rtf"));
}

// Each bar's balloon opens at its own place beside the bar, titled with the region's
// bounds; the ageing bar's bounds carry the display's decimal separator.
TEST_F(IndexesInView, EachBalloonInItsPlace)
{
    const auto view = ShowSeance(40);
    TfmSignalsview& v = *view;
    TIntIndexesDisplay* d = v.IntIndexes;
    ASSERT_NE(d, nullptr);
    v.sPageControl1->setCurrentWidget(v.tsintIndexes);
    QApplication::processEvents();
    TMyHintWindow* hint = d->IndHintWindow();
    const int windowBottom = v.window()->mapToGlobal(QPoint(0, v.window()->height())).y();
    // Where the balloon is expected relative to the hovered bar.
    enum Place { LeftOfBar, RightOfBar, BelowPoint, AboveBar };
    struct Case {
        TIndBar* bar;
        float value; // hovered
        Place place;
        const char* title; // with ',' for a separator
    } cases[] = {
        {d->VBS, 90, LeftOfBar, "60 - 120"},
        {d->VB, 60, RightOfBar, "50 - 75"},
        {d->HB, 40, BelowPoint, "30 - 50"},
        {d->HBS, 1.3f, AboveBar, "0,7 - 2,0"},
    };
    for (const QChar separator : {u',', u'.'}) {
        // DecimalSeparator is a global. It is reset to '.' after the loop.
        DecimalSeparator = separator;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.title << " with '" << separator.toLatin1() << "'");
            TIndBar* bar = c.bar;
            const QRectF& r = bar->BarRect;
            const bool vertical = c.place == LeftOfBar || c.place == RightOfBar;
            // Only the stress bar uses the three-part scale; the others are linear.
            const TVScale scale = bar == d->VBS ? TVScale::Stress : TVScale::Linear;
            // Vertical bars are hovered at the centre of their column at the value's height.
            // Horizontal bars are hovered at the value's x on the centre row.
            const int x = vertical ? int(r.center().x())
                                   : int(HPosOfValue(r, c.value, bar->Minimum(), bar->Maximum()));
            const int y = vertical
                              ? int(VPosOfValue(scale, r, c.value, bar->Minimum(), bar->Maximum()))
                              : int(r.center().y());
            Move(bar, x, y);
            ASSERT_NE(bar->CurrRegion(), nullptr);
            ASSERT_TRUE(hint->isVisible());
            const QString title = QString::fromUtf8(c.title).replace(u',', separator);
            EXPECT_EQ(hint->Title(), title);
            // The expected height is computed the same way as the balloon's 300-pixel width.
            const int h = hint->CalcHintHeight(300, title, bar->CurrRegion()->Text);
            QPoint at;
            switch (c.place) {
            case LeftOfBar:
            case RightOfBar:
                // Beside a vertical bar the balloon is 320 pixels to the left (its width of 300
                // plus 20) or 20 to the right. It is centred on the pointer's height but raised so
                // its bottom stays above the window's bottom.
                at = bar->mapToGlobal(QPoint(c.place == LeftOfBar ? x - 320 : x + 20, y));
                at.setY(std::min(at.y() - h / 2, windowBottom - h));
                break;
            case BelowPoint:
                // Below the pointer, the balloon is centred on it (150 is half of 300) and placed
                // 20 pixels lower.
                at = bar->mapToGlobal(QPoint(x - 150, y + 20));
                break;
            case AboveBar:
                // Above a horizontal bar, the balloon ends 2 pixels above the bar's rounded top
                // edge.
                at = bar->mapToGlobal(QPoint(x - 150, int(std::nearbyint(r.top())) - 2 - h));
                break;
            }
            EXPECT_EQ(hint->mapToGlobal(QPoint(0, 0)), at);
            // Leaving between cases hides the balloon, so the next hover opens a fresh one.
            Leave(bar);
        }
    }
    DecimalSeparator = u'.';
}

// The atlas on the results view's tab: shipped pictures, zones of every
// analysis, the check boxes, the fading timer, and an atlas folder without
// "Atlas.cfg". With PULVEX_GRAB_DIR set, each set is grabbed there to look at.
#include "platform/core/Colors.h"
#include "platform/core/MessageBoxes.h"
#include "review/SignalsView.h"
#include "review/atlas/AtlasDisplay.h"
#include "review/conclusion/ConclusionTexts.h"
#include "shell/Paths.h"
#include "shell/options/Options.h"
#include "tests/review/ReviewFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include <memory>

using namespace pulvex;

namespace {

const QString kShippedAtlas = QStringLiteral(PULVEX_APP_DIR "/Atlas/");

class AtlasView : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        OnlineVariant = true;
        ASSERT_TRUE(QFile::exists(kShippedAtlas + "Atlas.cfg"))
            << "the build lays the atlas pictures into " << kShippedAtlas.toStdString();
    }
    void TearDown() override
    {
        SetCardTextsSource({});
        OnlineVariant = false;
        ReviewTest::TearDown();
    }
    // The main window's card as the atlas reads it.
    static void SetPerson(const char* age, const char* sex)
    {
        TCardTexts card;
        card.Age = QString::fromUtf8(age);
        card.Sex = QString::fromUtf8(sex);
        SetCardTextsSource([card] { return card; });
    }
    std::unique_ptr<TfmSignalsview> Show()
    {
        auto v = std::make_unique<TfmSignalsview>();
        EXPECT_NE(v->Atlas, nullptr);
        if (v->Atlas)
            v->Atlas->LoadConfig(kShippedAtlas);
        v->resize(1280, 860);
        v->show();
        QApplication::processEvents();
        v->SetSessionView(seanceID);
        v->SetSessionID(seanceID);
        QApplication::processEvents();
        return v;
    }
    static void Tick(TAtlasDisplay& a, std::initializer_list<int> zones)
    {
        for (int z : zones)
            a.sAtlasCheckBox[size_t(z - 1)]->click();
    }
};

} // namespace

TEST_F(AtlasView, TimerRunsOnTheAtlasTabOnly)
{
    const auto v = Show();
    TAtlasDisplay& a = *v->Atlas;
    EXPECT_FALSE(a.AtlasTimer->isActive());
    EXPECT_EQ(a.AtlasTimer->interval(), 100);
    v->Model.IgnoreInvalidRR = true;
    v->sPageControl1->setCurrentWidget(v->tsAtlas);
    EXPECT_TRUE(a.AtlasTimer->isActive());
    v->sPageControl1->setCurrentWidget(v->tsSpectrum);
    EXPECT_FALSE(a.AtlasTimer->isActive());
    v->sPageControl1->setCurrentWidget(v->tsAtlas);
    v->StopAtlasTimer(); // the main window leaves the results view
    EXPECT_FALSE(a.AtlasTimer->isActive());
    // Showing a session again switches it by the active page, even the same one.
    v->SetSessionID(seanceID);
    EXPECT_TRUE(a.AtlasTimer->isActive());
    // A sub-session hides the tab, and the timer stops with it.
    v->SetSessionView(seanceID + "2_");
    v->SetSessionID(seanceID + "2_");
    EXPECT_FALSE(a.AtlasTimer->isActive());
}

TEST_F(AtlasView, ZonesOfTheAnalysisColourThePanels)
{
    SetPerson("30", "W");
    const auto v = Show();
    TAtlasDisplay& a = *v->Atlas;
    EXPECT_EQ(a.AtlasSex, "Woman");
    ASSERT_FALSE(a.AtlasPic1.isNull());
    float sum = 0;
    for (int z : {1, 2, 7, 8})
        sum += a.Meridians[size_t(z - 1)];
    EXPECT_NEAR(sum, 100, 0.01);
    for (int i = 0; i < kAtlasZoneCount; ++i) {
        const TAtlasClass c = AtlasClassOf(a.Meridians[size_t(i)], a.MeridiansZone);
        EXPECT_EQ(a.sAtlasPanel[size_t(i)]->palette().color(QPalette::Window),
                  ColorFromBGR(AtlasPanelColor(c, a.Colors)))
            << i + 1;
    }
    // Nothing ticked: both pictures are the bare body.
    EXPECT_EQ(a.AtlasPic1, a.AtlasPic2);
    Tick(a, {1, 5, 12});
    EXPECT_FALSE(a.AtlasPic2.isNull());
    // The picture keeps the set's aspect beside the list.
    const QRect box = a.pbAtlas->geometry();
    EXPECT_GE(box.left(), a.AtlasScrollBox->geometry().right());
    EXPECT_NEAR(double(box.width()) / box.height(),
                double(a.AtlasPic1.width()) / a.AtlasPic1.height(), 0.01);
}

TEST_F(AtlasView, EmptyBandUsesLowPanelsAndOverlays)
{
    const auto v = Show();
    TAtlasDisplay& a = *v->Atlas;
    // Only VLF has power: LF and HF zones are all 0, low.
    a.UpdateMeridians({{0, 1}, {0.01, 1}, {0.02, 3}, {0.03, 1}, {0.04, 1}}, {"M", "40"});
    EXPECT_EQ(a.AtlasSex, "Man");
    for (int z : {3, 4, 5, 6, 9, 10, 11, 12}) {
        EXPECT_EQ(a.Meridians[size_t(z - 1)], 0);
        EXPECT_EQ(a.sAtlasPanel[size_t(z - 1)]->palette().color(QPalette::Window),
                  ColorFromBGR(a.Colors.Atlas1));
    }
    Tick(a, {5});
    const QPoint at =
        a.AtlasCfgList.Offset("Man5.Y") + QPoint(a.AtlasCfgList.Picture("Man5.Y").width() / 2,
                                                 a.AtlasCfgList.Picture("Man5.Y").height() / 2);
    EXPECT_NE(a.AtlasPic1.pixel(at), a.AtlasPic2.pixel(at)); // Y over N
}

TEST_F(AtlasView, NoConfigDrawsNothing)
{
    const auto v = Show();
    TAtlasDisplay& a = *v->Atlas;
    QTemporaryDir empty;
    a.LoadConfig(empty.path() + '/');
    Tick(a, {1, 2, 3});
    v->Recalculate();
    EXPECT_TRUE(a.AtlasPic1.isNull());
    a.AtlasTimerTimer();
    a.resize(300, 200);
    const QImage shot = a.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(AtlasView, EachSetAtFullOpacity)
{
    const auto v = Show();
    TAtlasDisplay& a = *v->Atlas;
    v->Model.IgnoreInvalidRR = true;
    v->sPageControl1->setCurrentWidget(v->tsAtlas);
    QApplication::processEvents();
    Tick(a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Every class shows: low, middle and high zones side by side.
    a.Meridians = {5, 50, 90, 5, 50, 90, 10, 80, 9, 30, 85, 2};
    const QString grabs = qEnvironmentVariable("PULVEX_GRAB_DIR");
    const std::pair<const char*, const char*> people[] = {{"40", "M"}, {"35", "W"}, {"9", "W"}};
    for (const auto& [age, sex] : people) {
        a.AtlasAlpha = 100;
        a.AtlasSetParams(QString::fromUtf8(sex), QString::fromUtf8(age));
        const QImage shot = v->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // Some of the zone overlays' pixels differ between the two pictures.
        EXPECT_NE(a.AtlasPic1, a.AtlasPic2) << a.AtlasSex.toStdString();
        if (!grabs.isEmpty())
            shot.save(grabs + "/atlas_" + a.AtlasSex + ".png");
    }
}

TEST_F(AtlasView, UnreadableMoptionsShowsItsErrorAndKeepsTheDefaults)
{
    const QString previous = AppDir;
    QTemporaryDir folder;
    SetAppDir(folder.path() + '/');
    ASSERT_TRUE(QDir(folder.path()).mkdir("moptions.ini")); // cannot be read as a file
    RecordingMessageBoxes boxes;
    {
        ScopedMessageBoxes scoped(&boxes);
        TAtlasDisplay a;
        EXPECT_EQ(a.Colors.Atlas1, TAtlasColors{}.Atlas1);
        EXPECT_EQ(a.Colors.Atlas2, TAtlasColors{}.Atlas2);
        EXPECT_EQ(a.Colors.Atlas3, TAtlasColors{}.Atlas3);
    }
    SetAppDir(previous);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_EQ(boxes.requests[0].buttons, mbOK);
}

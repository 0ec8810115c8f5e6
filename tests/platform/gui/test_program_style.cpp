// The program's style: Fusion's looks, without the image-format plugins loaded by
// making a main window's bars. One program of its own: a plugin once loaded stays, so
// the check of none loaded comes first.
#include "platform/gui/ProgramStyle.h"

#include "common/GrabPicture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace pulvex;

namespace {

bool AnImagePluginIsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    return maps.readAll().contains("/imageformats/");
}

// A window whose bars hold more than fits, so both overflow buttons show.
std::unique_ptr<QMainWindow> CrowdedWindow(QStyle* style)
{
    auto w = std::make_unique<QMainWindow>();
    w->setStyle(style);
    auto* bar = new QToolBar(w.get());
    bar->setStyle(style);
    w->menuBar()->setStyle(style);
    for (int i = 0; i < 12; ++i) {
        w->menuBar()->addMenu(QStringLiteral("Меню %1").arg(i));
        bar->addAction(QStringLiteral("Действие %1").arg(i));
    }
    w->addToolBar(bar);
    w->resize(260, 120);
    return w;
}

TEST(ProgramStyle, AMainWindowsBarsLoadNoImagePlugin)
{
    ASSERT_FALSE(AnImagePluginIsLoaded());
    QApplication::setStyle(CreateProgramStyle());
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Участники"));
    window.addToolBar(QStringLiteral("TB"))->addAction(QStringLiteral("Справка"));
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(AnImagePluginIsLoaded());
}

TEST(ProgramStyle, DrawsAsFusion)
{
    std::unique_ptr<QStyle> ours(CreateProgramStyle());
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const QStyleOption* const options[] = {nullptr, &rightToLeft};
    for (const QStyleOption* option : options)
        for (const QStyle::StandardPixmap which :
             {QStyle::SP_ToolBarHorizontalExtensionButton,
              QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
            const QIcon a = ours->standardIcon(which, option);
            const QIcon b = fusion->standardIcon(which, option);
            EXPECT_EQ(a.availableSizes(), b.availableSizes()) << which;
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
                for (const int side : {12, 16, 32})
                    EXPECT_EQ(a.pixmap(side, side, mode).toImage(),
                              b.pixmap(side, side, mode).toImage())
                        << which << ' ' << mode << ' ' << side << ' ' << (option != nullptr);
        }
    const auto oursWindow = CrowdedWindow(ours.get());
    const auto fusionWindow = CrowdedWindow(fusion.get());
    oursWindow->show();
    fusionWindow->show();
    QApplication::processEvents();
    const QImage picture = oursWindow->grab().toImage();
    EXPECT_EQ(picture, fusionWindow->grab().toImage());
    test::GrabPicture(*oursWindow, "program_style_overflow.png");
}

// The default font in the sizes, weights and scripts the windows draw in.
QImage DefaultFontSamples()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    for (const auto& [pixels, bold] : {std::pair{0, false}, {0, true}, {14, true}, {20, true}}) {
        auto* label = new QLabel(QStringLiteral("Участники, Patients: Δσ 0123"), &window);
        QFont font = label->font();
        if (pixels > 0)
            font.setPixelSize(pixels);
        font.setBold(bold);
        label->setFont(font);
        layout->addWidget(label);
    }
    window.resize(420, 160);
    return window.grab().toImage();
}

// Last: it changes the application's font.
TEST(ProgramStyle, TheDefaultFontNamesTheFamilyItIsDrawnIn)
{
    const QImage before = DefaultFontSamples();
    QWidget madeBefore;
    NameTheDefaultFontFamily();
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family(), font.family());
    EXPECT_EQ(DefaultFontSamples(), before);
    // A window made before takes the family too, and passes it to what is made in it.
    EXPECT_EQ(QLabel(&madeBefore).font().family(), font.family());
}

} // namespace

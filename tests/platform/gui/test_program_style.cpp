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
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pulvex;

namespace {

// /proc/self/maps lists the files mapped into this process. A loaded image-format plugin shows up
// as a path containing "/imageformats/".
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
    // A widget's style does not pass to its existing children, so the window, tool bar and menu
    // bar are each given it.
    w->setStyle(style);
    auto* bar = new QToolBar(w.get());
    bar->setStyle(style);
    w->menuBar()->setStyle(style);
    // Twelve menus and twelve actions in a window 260 pixels wide overflow both bars, so both
    // extension buttons appear.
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
    // This runs first, since a plugin loaded by any earlier test would stay mapped and make the
    // check meaningless.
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
    // Null gives the style's default icons. The right-to-left option checks that
    // direction-dependent icons, such as the extension arrows, match as well.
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
    // The whole crowded window, overflow buttons included, must come out pixel-identical to
    // Fusion's.
    EXPECT_EQ(picture, fusionWindow->grab().toImage());
    test::GrabPicture(*oursWindow, "program_style_overflow.png");
}

// The main window's tool bar and participants' header: drawn either through the style
// sheets they once had, or by the program's style and the palette. The same colours and
// widgets as the main window's.
struct TVariantLook {
    // `window` fills the Window and Button palette roles, and `accent` fills Highlight and, in the
    // sheet variant, the header's background.
    const char* name;
    QColor window, accent;
};

QIcon SquareIcon(int i)
{
    QPixmap square(32, 32);
    // The hue steps by 50 degrees per index, wrapping at 360. Index 7, for example, gives 350, so
    // each button's picture differs.
    square.fill(QColor::fromHsv(i * 50 % 360, 160, 180));
    QPainter(&square).drawLine(4, 28, 28, 4);
    return QIcon(square);
}

// The caller owns the returned window. `sheets` chooses between the style sheets and the program
// style's own drawing of the same bar and header.
QMainWindow* BarAndHeader(const TVariantLook& look, bool sheets)
{
    auto* window = new QMainWindow;
    window->setAnimated(false);
    QPalette pal = QApplication::style()->standardPalette();
    pal.setColor(QPalette::Window, look.window);
    pal.setColor(QPalette::Button, look.window);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Highlight, look.accent);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    // As the program does: a sheet pins the palette its widgets have when polished.
    QApplication::setPalette(pal);
    window->setPalette(pal);

    auto* bar = new QToolBar(QStringLiteral("TB"), window);
    // The object names "TB" and "PPatientHeader" are what the sheet selectors below match.
    bar->setObjectName(QStringLiteral("TB"));
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int i = 0; i < 6; ++i) {
        if (i == 3)
            bar->addSeparator();
        bar->addAction(SquareIcon(i), QString::number(i));
    }
    window->addToolBar(Qt::TopToolBarArea, bar);

    auto* central = new QWidget(window);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QWidget(central);
    header->setObjectName(QStringLiteral("PPatientHeader"));
    header->setFixedHeight(34);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    auto* caption = new QLabel(QStringLiteral("  Участники"), header);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* button = new QToolButton(header);
    button->setIcon(SquareIcon(7));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    row->addWidget(caption, 1);
    row->addWidget(button);
    column->addWidget(header);
    column->addStretch();
    window->setCentralWidget(central);

    if (sheets) {
        header->setStyleSheet(QStringLiteral("#PPatientHeader { background: %1; }"
                                             "#PPatientHeader QLabel { color: white; }")
                                  .arg(look.accent.name()));
        bar->setStyleSheet(
            QStringLiteral(
                "QToolBar#TB { spacing: 4px; padding: 2px 6px; border-bottom: 1px solid %1; }")
                .arg(look.window.darker(118).name()));
    } else {
        LookAsSelectedStrip(header);
        LookAsMainToolBar(bar);
    }
    return window;
}

// The window wide, with a bar button hovered, one pressed and the header's button
// hovered; pressed; narrow, its bar showing the overflow button; the bar opened out.
std::vector<QImage> BarAndHeaderPictures(const TVariantLook& look, bool sheets)
{
    std::unique_ptr<QMainWindow> window(BarAndHeader(look, sheets));
    window->resize(420, 140);
    window->show();
    QApplication::processEvents();
    auto* bar = window->findChild<QToolBar*>();
    auto* headerButton = window->centralWidget()->findChild<QToolButton*>();
    const QList<QAction*> actions = bar->actions();
    // WA_UnderMouse and setDown fake a hover and a press without moving the real pointer.
    bar->widgetForAction(actions[1])->setAttribute(Qt::WA_UnderMouse);
    qobject_cast<QToolButton*>(bar->widgetForAction(actions[2]))->setDown(true);
    headerButton->setAttribute(Qt::WA_UnderMouse);
    std::vector<QImage> pictures{window->grab().toImage()};
    headerButton->setDown(true);
    pictures.push_back(window->grab().toImage());

    // At 200 pixels, six 32-pixel buttons plus a separator no longer fit, so the bar shows its
    // extension button.
    window->resize(200, 140);
    QApplication::processEvents();
    // "qt_toolbar_ext_button" is the object name Qt gives a tool bar's extension button.
    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(overflow && overflow->isVisible()) << look.name << ' ' << sheets;
    pictures.push_back(window->grab().toImage());
    if (overflow)
        overflow->click();
    QApplication::processEvents();
    pictures.push_back(window->grab().toImage());
    if (!sheets)
        test::GrabPicture(*window, (std::string("main_tool_bar_") + look.name + ".png").c_str());
    return pictures;
}

qsizetype DifferingPixels(const QImage& a, const QImage& b)
{
    // A size mismatch returns -1 rather than a count, so it can never pass as zero differing
    // pixels.
    if (a.size() != b.size())
        return -1;
    // Both images are converted to one format so that equal pixels compare equal whatever format
    // each grab came in.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            differing += x.pixel(col, row) != y.pixel(col, row);
    return differing;
}

TEST(ProgramStyle, TheMainToolBarAndHeaderLookAsTheirStyleSheetsDrewThem)
{
    QApplication::setStyle(CreateProgramStyle());
    // BarAndHeader replaces the application palette, so the palette is saved here and restored at
    // the end.
    const QPalette saved = QApplication::palette();
    const TVariantLook looks[] = {{"oximeter", QColor(232, 236, 241), QColor(52, 92, 138)},
                                  {"online", QColor(238, 236, 232), QColor(96, 104, 112)}};
    for (const TVariantLook& look : looks) {
        const std::vector<QImage> drawn = BarAndHeaderPictures(look, false);
        const std::vector<QImage> sheets = BarAndHeaderPictures(look, true);
        ASSERT_EQ(drawn.size(), sheets.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(DifferingPixels(drawn[i], sheets[i]), 0) << look.name << " picture " << i;
        // The bar did open out.
        EXPECT_GT(drawn[3].height() > 0 ? DifferingPixels(drawn[2], drawn[3]) : 0, 0) << look.name;
    }
    QApplication::setPalette(saved);
}

// The default font in the sizes, weights and scripts the windows draw in.
QImage DefaultFontSamples()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    for (const auto& [pixels, bold] : {std::pair{0, false}, {0, true}, {14, true}, {20, true}}) {
        auto* label = new QLabel(QStringLiteral("Участники, Patients: Δσ 0123"), &window);
        QFont font = label->font();
        // A size of 0 keeps the default font's own size, so the first two labels show it as drawn.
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
    // The samples and the widget are made before the family is named, to check that neither
    // drawing nor older windows change.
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

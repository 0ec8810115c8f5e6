/*
 * Checks the two pure helpers behind form transitions. TransitionProgress turns a start time, a
 * current time and a duration into a progress held between 0 and 1, and ComposeTransitionFrame
 * paints one frame of an effect into a work image from the old and new pictures at a given
 * progress. Solid images with marker columns let each effect's geometry be read off single pixels.
 */
#include "mainwindow/FormTransition.h"

#include <gtest/gtest.h>

using namespace pulvex;

namespace {
// Returns a solid RGB32 image of one colour, 40x20 unless a size is given, so any pixel checked
// has a known source.
QImage Filled(QRgb c, int w = 40, int h = 20)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}
const QRgb Black = qRgb(0, 0, 0), White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255);
} // namespace

TEST(FormTransition, ProgressSurvivesAClockWrap)
{
    EXPECT_DOUBLE_EQ(TransitionProgress(1000, 1000, 500), 0.0);
    EXPECT_DOUBLE_EQ(TransitionProgress(1000, 1250, 500), 0.5);
    // 8000 ms have passed against a 500 ms duration, so the progress is held at 1.0 rather than
    // growing past it.
    EXPECT_DOUBLE_EQ(TransitionProgress(1000, 9000, 500), 1.0);
    // 0xFFFFFF06 lies 250 below 2^32, so a current time of 0 is 250 ms later once the unsigned
    // difference wraps: 250 / 500 = 0.5.
    EXPECT_DOUBLE_EQ(TransitionProgress(0xFFFFFF06u, 0u, 500), 0.5); // 250 ms across the wrap
    // 16 ms before the wrap plus 500 after it make 516 ms, past the duration, so the result is
    // held at 1.0.
    EXPECT_DOUBLE_EQ(TransitionProgress(0xFFFFFFF0u, 500, 500), 1.0);
}

TEST(FormTransition, FadeFromBlack)
{
    QImage work(40, 20, QImage::Format_RGB32);
    const QImage oldPic = Filled(Black), newPic = Filled(White);
    ComposeTransitionFrame(work, oldPic, newPic, ftAlpha, 0.0);
    EXPECT_EQ(work.pixel(5, 5), Black);
    ComposeTransitionFrame(work, oldPic, newPic, ftAlpha, 0.5);
    // Halfway between 0 and 255 is 127.5, and rounding may land on either side, so a tolerance of
    // 2 is allowed.
    EXPECT_NEAR(qRed(work.pixel(5, 5)), 128, 2);
    ComposeTransitionFrame(work, oldPic, newPic, ftAlpha, 1.0);
    EXPECT_EQ(work.pixel(5, 5), White);
}

TEST(FormTransition, SlidesMoveBothPictures)
{
    // Old has a marker column at x = 30; new at x = 0 and x = 39.
    QImage oldPic = Filled(Red), newPic = Filled(Blue);
    for (int y = 0; y < 20; ++y) {
        oldPic.setPixel(30, y, White);
        newPic.setPixel(0, y, Black);
        newPic.setPixel(39, y, Black);
    }
    QImage work(40, 20, QImage::Format_RGB32);
    // p = 0.25: s = 10.
    ComposeTransitionFrame(work, oldPic, newPic, ftMoveLeft, 0.25);
    EXPECT_EQ(work.pixel(20, 3), White); // old moved 10 left
    EXPECT_EQ(work.pixel(29, 3), Red);
    EXPECT_EQ(work.pixel(30, 3), Black); // new's first column enters at W - s
    EXPECT_EQ(work.pixel(31, 3), Blue);
    // Moving right, the old picture shifts 10 to the right, so x = 10 shows old column 0 and x =
    // 39 shows old column 29, both red.
    ComposeTransitionFrame(work, oldPic, newPic, ftMoveRight, 0.25);
    EXPECT_EQ(work.pixel(9, 3), Black); // new's last column at s - 1
    EXPECT_EQ(work.pixel(10, 3), Red);
    EXPECT_EQ(work.pixel(39, 3), Red); // old's marker went past the edge
    // At the end points the frame must equal one picture exactly, with no leftover column of the
    // other.
    ComposeTransitionFrame(work, oldPic, newPic, ftMoveLeft, 1.0);
    EXPECT_EQ(work, newPic);
    ComposeTransitionFrame(work, oldPic, newPic, ftMoveRight, 0.0);
    EXPECT_EQ(work, oldPic);
}

TEST(FormTransition, CircleGrowsFromTheCentreAndCoversAllAtTheEnd)
{
    const QImage oldPic = Filled(Red, 64, 30), newPic = Filled(Blue, 64, 30);
    QImage work(64, 30, QImage::Format_RGB32);
    ComposeTransitionFrame(work, oldPic, newPic, ftCircle, 0.1); // r = 7
    EXPECT_EQ(work.pixel(32, 15), Blue);
    EXPECT_EQ(work.pixel(0, 0), Red);
    // (50, 15) is 18 pixels right of the centre (32, 15), well outside a radius of 7, so it still
    // shows the old picture.
    EXPECT_EQ(work.pixel(50, 15), Red);
    ComposeTransitionFrame(work, oldPic, newPic, ftCircle, 1.0);
    // At full progress the circle must reach the corners too, so no old pixel is left.
    EXPECT_EQ(work, newPic);
}

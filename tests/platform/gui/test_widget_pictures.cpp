// A chart's copy for the clipboard: the drawing (SVG) comes from a module
// loaded with the first copy; without it the bitmap still goes. One test, in a
// program of its own: a module once loaded stays, so its absence comes first.
#include "common/ModuleFolder.h"
#include "common/NotAModule.h"
#include "platform/gui/WidgetPictures.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace pulvex;

namespace {

class Cross : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::red, 3));
        p.drawLine(0, 0, width(), height());
    }
};

TEST(WidgetPictures, DrawingFromTheModuleOrBitmapOnly)
{
    // The program's folder without the module, and with a file in its place that is none.
    QTemporaryDir absent, broken;
    ASSERT_TRUE(absent.isValid() && broken.isValid());
    test::PutNotAModule(broken, "pulvex_svg.so");

    Cross cross; // hidden: laid out off screen for the picture
    const QSize size(320, 200);
    for (const QTemporaryDir* folder : {&absent, &broken}) {
        const test::ScopedModuleFolder scope(folder->path());
        const std::string what = folder->path().toStdString();
        EXPECT_TRUE(RenderWidgetSvg(&cross, size).isEmpty()) << what;
        const std::unique_ptr<QMimeData> data(WidgetPictureMimeData(&cross, true, size));
        EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), size) << what;
        EXPECT_TRUE(data->hasFormat("image/png")) << what;
        EXPECT_FALSE(data->hasFormat("image/svg+xml")) << what;
    }

    const std::unique_ptr<QMimeData> data(WidgetPictureMimeData(&cross, true, size));
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 320 200\"")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("#ff0000")) << "the widget's own drawing";
    EXPECT_FALSE(cross.isVisible());
}

} // namespace

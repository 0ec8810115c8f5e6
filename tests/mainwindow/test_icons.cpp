#include "mainwindow/Icons.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

std::vector<QImage> AllIcons()
{
    std::vector<QImage> images;
    for (int kind = tiPatientAdd; kind <= tiShowPatients; ++kind)
        images.push_back(MakeToolIcon(TToolIcon(kind)).pixmap(32).toImage());
    for (const QList<QIcon>& set : {MakeSessionImages(), MakeTreeImages()})
        for (const QIcon& icon : set)
            images.push_back(icon.pixmap(32).toImage());
    return images;
}

} // namespace

// The icons are drawn, never written: a font of their own would cost the start-up a
// font engine each, and their look would follow the system's fonts.
TEST(ProgramIcons, LookTheSameWhateverTheApplicationFont)
{
    const QFont before = QApplication::font();
    const std::vector<QImage> usual = AllIcons();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 15, QFont::Light));
    const std::vector<QImage> other = AllIcons();
    QApplication::setFont(before);
    ASSERT_EQ(usual.size(), other.size());
    for (size_t i = 0; i < usual.size(); ++i)
        EXPECT_EQ(usual[i], other[i]) << "icon " << i;
}

#pragma once
// Pictures of windows for a person to look at, under the build's "grabs" folder.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace pulvex::test {

inline void GrabPicture(QWidget& w, const char* name)
{
    QDir().mkpath(PULVEX_BINARY_DIR "/grabs");
    const QString file = QStringLiteral(PULVEX_BINARY_DIR "/grabs/") + name;
    // As the user sees it: the layouts a show or a change asked for are done
    // before anything is painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
}

} // namespace pulvex::test

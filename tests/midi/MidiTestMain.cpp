// GoogleTest entry for the MIDI engine's tests: the devices' notices are
// queued calls, so a core application (no widgets) has to exist.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// GoogleTest entry with a QCoreApplication (7-Zip runs as a child process) and
// the shipped language tables, whose rows give the exchange's log its words.
#include "shell/lang/LangTables.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pulvex::InitLanguage(QStringLiteral(PULVEX_APP_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Printing when its module is missing or will not load: an error box that says why
// and no printer, until the module is back. A program of its own: a module once
// loaded stays, so the print tests, which load it, cannot show its absence.
#include "common/NotAModule.h"
#include "platform/core/MessageBoxes.h"
#include "platform/print/RichTextPrint.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(PrintingModuleMissing, ErrorBoxAndNoPrinterUntilTheModuleIsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope{&boxes};
    const TProgramModuleFiles real = PrintingModuleFiles;
    const QByteArray absent = dir.filePath("absent.so").toLocal8Bit();
    const QByteArray unloadable = test::PutNotAModule(dir);

    struct Case {
        const char* name;
        const char* built;
        QString reasonNames; // the file the reason is about
    } cases[] = {
        // Neither copy exists: the reason names the one beside the program.
        {"missing", absent.constData(), "pulvex_printing_absent.so"},
        // A copy that exists but is no module: its own reason, not the other's.
        {"unloadable", unloadable.constData(), QString::fromLocal8Bit(unloadable)},
    };
    for (const Case& c : cases) {
        PrintingModuleFiles = {"pulvex_printing_absent.so", c.built};
        boxes.requests.clear();
        EXPECT_EQ(NewPrinter(false, nullptr), nullptr) << c.name;
        ASSERT_EQ(boxes.requests.size(), 1) << c.name;
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error) << c.name;
        const QString text = boxes.requests[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось загрузить модуль печати")))
            << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.reasonNames)) << c.name << ": " << text.toStdString();
    }

    // The module put back is found by the next print, without a restart.
    PrintingModuleFiles = real;
    boxes.requests.clear();
    const TPrinter screen = NewPrinter(false, nullptr);
    const TPrinter high = NewPrinter(true, nullptr);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_TRUE(boxes.requests.empty());
    EXPECT_GT(high->resolution(), screen->resolution());
}

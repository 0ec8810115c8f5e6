// Printing when its module is missing or will not load: an error box that says why
// and no printer, until the module is back. A program of its own: a module once
// loaded stays, so the print tests, which load it, cannot show its absence.
#include "common/ModuleFolder.h"
#include "common/NotAModule.h"
#include "platform/core/MessageBoxes.h"
#include "platform/print/RichTextPrint.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(PrintingModuleMissing, ErrorBoxAndNoPrinterUntilTheModuleIsBack)
{
    // The program's folder without the module, and with a file in its place that is none.
    QTemporaryDir absent, broken;
    ASSERT_TRUE(absent.isValid() && broken.isValid());
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope{&boxes};
    test::PutNotAModule(broken, "pulvex_printing.so");

    struct Case {
        const char* name;
        const QTemporaryDir& folder;
    } cases[] = {{"missing", absent}, {"unloadable", broken}};
    for (const Case& c : cases) {
        const test::ScopedModuleFolder folder(c.folder.path());
        boxes.requests.clear();
        EXPECT_EQ(NewPrinter(false, nullptr), nullptr) << c.name;
        ASSERT_EQ(boxes.requests.size(), 1) << c.name;
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error) << c.name;
        const QString text = boxes.requests[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось загрузить модуль печати")))
            << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.folder.filePath("pulvex_printing.so")))
            << c.name << ": " << text.toStdString();
    }

    // The module put back is found by the next print, without a restart.
    boxes.requests.clear();
    const TPrinter screen = NewPrinter(false, nullptr);
    const TPrinter high = NewPrinter(true, nullptr);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_TRUE(boxes.requests.empty());
    EXPECT_GT(high->resolution(), screen->resolution());
}

// The save dialog shows its files' dates and its places' names whole, in either language.
#include "platform/gui/SaveFileDialog.h"

#include "common/GrabPicture.h"
#include "platform/gui/ProgramStyle.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

#include <string>

using namespace pulvex;

TEST(SaveFileDialog, DatesAndPlacesShowWhole)
{
    // Qt's dialog opens as the user's settings last left it; this one opens as
    // it does the first time.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The dialog's saved state is read from the configuration directory, so pointing it at an
    // empty temporary directory makes it open as it does the first time.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication::setStyle(CreateProgramStyle());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 5; ++i) {
        QFile f(dir.filePath(QStringLiteral("Обследование_%1.rtf").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 x}");
    }
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        QTranslator qt;
        // The translation is installed only for "ru" and only if the catalogue loads. Otherwise
        // the second pass draws the dialog in English again.
        if (std::string(language) == "ru" &&
            qt.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qt);
        QFileDialog dialog(nullptr, QString(), dir.path(), QStringLiteral("RTF (*.rtf)"));
        // Only Qt's own dialog has the "treeView" and "sidebar" children found below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setViewMode(QFileDialog::Detail);
        FitSaveDialog(dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        const QAbstractItemModel* model = list->model();
        const QModelIndex root = list->rootIndex();
        // The file system model fills in the background. The test waits up to 10 s for all five
        // rows and their column 3 text (the modified date) before measuring.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model->rowCount(root) == 5 &&
                       !model->index(0, 3, root).data().toString().isEmpty();
            },
            10000));
        QApplication::processEvents();
        // Column 0, the name, is not checked. Every other column must be at least as wide as each
        // of the five rows' text.
        for (int column = 1; column < model->columnCount(root); ++column)
            for (int row = 0; row < 5; ++row) {
                const QString text = model->index(row, column, root).data().toString();
                EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text))
                    << column << " " << text.toStdString();
            }
        auto* side = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(side, nullptr);
        QStyleOptionViewItem option;
        // The option is built as the sidebar draws its items, with the style's small icon size, so
        // the delegate's width hint matches what is painted.
        option.initFrom(side);
        const int icon = side->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, side);
        option.decorationSize = QSize(icon, icon);
        for (int row = 0; row < side->model()->rowCount(); ++row) {
            const QModelIndex place = side->model()->index(row, 0);
            EXPECT_GE(side->viewport()->width(),
                      side->itemDelegate()->sizeHint(option, place).width())
                << place.data().toString().toStdString();
        }
        test::GrabPicture(dialog, (std::string("save_dialog_") + language + ".png").c_str());
        // The translator is removed so the next pass does not inherit it.
        QCoreApplication::removeTranslator(&qt);
    }
}

#include "platform/gui/SaveFileDialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace pulvex {

QString AskSaveFileName(QWidget* owner, const QString& title, const QString& name,
                        const QString& filter)
{
    QFileDialog dialog(owner, title, name, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    FitSaveDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void FitSaveDialog(QFileDialog& dialog)
{
    // Widget names of Qt's own dialog; a desktop's dialog has none of them.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 440));
    }
    auto* side = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* split = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (side && split && split->count() == 2) {
        int widest = 0;
        for (int row = 0; row < side->model()->rowCount(); ++row)
            widest = std::max(widest, side->fontMetrics().horizontalAdvance(
                                          side->model()->index(row, 0).data().toString()));
        const int icon = side->iconSize().isValid()
                             ? side->iconSize().width()
                             : side->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, side);
        // The item's margins and the gap after the icon take about two lines' height.
        const int need = widest + icon + 2 * side->fontMetrics().height() + 2 * side->frameWidth();
        const QList<int> sizes = split->sizes();
        split->setSizes({need, std::max(sizes.value(0) + sizes.value(1) - need, need)});
    }
}

} // namespace pulvex

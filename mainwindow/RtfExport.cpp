/*
 * Gets a target name through the replaceable AskRtfSaveName hook, adds the .rtf suffix if needed,
 * and writes the document with SaveRtfFile. When the write fails, the reason is placed into the
 * language-table message and shown in an error box. The return value tells the caller whether a
 * file was written.
 */
#include "mainwindow/RtfExport.h"

#include "platform/core/MessageBoxes.h"
#include "platform/gui/SaveFileDialog.h"
#include "platform/richtext/RichTextFile.h"
#include "shell/lang/LangTables.h"

#include <QWidget>

namespace pulvex {

namespace {
// "Description|*.ext" as the file dialog writes it: "Description (*.ext)".
QString QtFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    // "Notes|*.rtf" becomes "Notes (*.rtf)"; a filter without a bar is passed unchanged.
    return bar < 0 ? filter : filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + u')';
}
} // namespace

TAskSaveName AskRtfSaveName = [](QWidget* owner, const QString& filter) {
    return AskSaveFileName(owner, QString(), QString(), QtFilter(filter));
};

QString WithRtfSuffix(const QString& name)
{
    return name.contains(QLatin1String(".rtf")) ? name : name + QStringLiteral(".rtf");
}

bool SaveDocumentAsRtf(QWidget* owner, const QTextDocument& doc)
{
    const QString filter =
        GetLangText(QStringLiteral("mf.notes.filter"), QStringLiteral("Microsoft Word Document (RTF)|*.rtf"));
    // An unset hook counts as a cancel.
    const QString chosen = AskRtfSaveName ? AskRtfSaveName(owner, filter) : QString();
    if (chosen.isEmpty())
        return false;
    QString error;
    if (SaveRtfFile(WithRtfSuffix(chosen), doc, &error))
        return true;
    ShowMessage(MsgKind::Error, QString(),
                GetLangText(QStringLiteral("mf.notes.rtffail"),
                            QStringLiteral("Не удалось сохранить документ:\r\n%s"))
                    .replace(QLatin1String("%s"), error),
                mbOK, owner);
    return false;
}

} // namespace pulvex

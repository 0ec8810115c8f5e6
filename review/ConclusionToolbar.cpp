#include "review/ConclusionToolbar.h"

#include "platform/core/MessageBoxes.h"
#include "platform/print/RichTextPrint.h"
#include "shell/lang/LangTables.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTextEdit>
#include <QToolButton>

namespace pulvex {

namespace {

QString Lang(const char* key, const QString& def)
{
    return GetLangText(QLatin1String(key), def);
}

// Labelled like the main window's notes toolbar: the hint is the label.
QToolButton* MakeButton(QWidget* parent, QHBoxLayout* row, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setText(hint);
    b->setToolTip(hint);
    row->addWidget(b);
    return b;
}

} // namespace

TConclusionToolbar::TConclusionToolbar(QTextEdit* conclusion,
                                       std::function<QTextDocument*()> document, QWidget* parent)
    : QWidget(parent), m_conclusion(conclusion), m_document(std::move(document))
{
    Print = PrintRichText;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 2);
    row->setSpacing(4);
    tbStatSave = MakeButton(
        this, row, Lang("svf.stat.btn1.hint", QStringLiteral("Сохранить в файл (Microsoft Word)")));
    tbStatCopy = MakeButton(
        this, row,
        Lang("svf.stat.btn2.hint", QStringLiteral("Копировать выделенный фрагмент в буфер обмена")));
    tbStatPaste =
        MakeButton(this, row, Lang("svf.stat.btn3.hint", QStringLiteral("Вставить из буфера обмена")));
    tbStatPrint =
        MakeButton(this, row, Lang("svf.stat.btn4.hint", QStringLiteral("Распечатать заключение")));
    row->addStretch();
    // Hidden in the form, and nothing shows it.
    tbStatPaste->setVisible(false);
    connect(tbStatSave, &QToolButton::clicked, this, &TConclusionToolbar::tbStatSaveClick);
    connect(tbStatCopy, &QToolButton::clicked, this, &TConclusionToolbar::tbStatCopyClick);
    connect(tbStatPaste, &QToolButton::clicked, this, &TConclusionToolbar::tbStatPasteClick);
    connect(tbStatPrint, &QToolButton::clicked, this, &TConclusionToolbar::tbStatPrintClick);
}

QString TConclusionToolbar::PrintJobTitle()
{
    return ApplicationTitle() + QStringLiteral(" - ") +
           Lang("svf.print.concl", QStringLiteral("заключение"));
}

void TConclusionToolbar::tbStatSaveClick()
{
    QTextDocument* doc = m_document ? m_document() : nullptr;
    if (doc && SaveDocument)
        SaveDocument(window(), *doc);
}

void TConclusionToolbar::tbStatCopyClick()
{
    m_conclusion->copy();
}

void TConclusionToolbar::tbStatPasteClick()
{
    const bool readOnly = m_conclusion->isReadOnly();
    m_conclusion->setReadOnly(false);
    m_conclusion->paste();
    m_conclusion->setReadOnly(readOnly);
}

void TConclusionToolbar::tbStatPrintClick()
{
    QTextDocument* doc = m_document ? m_document() : nullptr;
    if (!doc || !AskPrinter || !Print)
        return;
    const TPrinter printer = NewPrinter(false, window());
    if (!printer || !AskPrinter(*printer, window()))
        return;
    Print(*printer, *doc, PrintJobTitle());
}

} // namespace pulvex

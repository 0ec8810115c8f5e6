/*
 * Builds the anamnesis card editor only when first needed. The constructor sets just the title,
 * size and printer prompt, and Build creates the toolbar and rich text editor. LoadDocument,
 * Document, SetReadOnly and ConvertStyle call EnsureBuilt before touching any widget. LoadDocument
 * installs a clone of the caller's document, with Arial 10 as its default font and an empty undo
 * history. The bold, italic and underline buttons each carry a tag, 1, 2 or 3, which ConvertStyle
 * turns into a change of one character property. FollowFormat copies the format under the cursor
 * back onto the buttons' checked state.
 */
#include "mainwindow/fmRVFEditor.h"

#include "platform/print/RichTextPrint.h"
#include "platform/richedit/RichTextEdit.h"
#include "shell/lang/LangTables.h"

#include <QEvent>
#include <QFont>

#include <QPointer>
#include <QStyle>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace pulvex {

TfmRVFEditor* fmRVFEditor = nullptr;

namespace {

// Creates a flat, text-only button owned by the bar and appends it. Callers switch some buttons to
// icon-only afterwards, and event assigns those buttons' icons on the first show.
QToolButton* MakeButton(QToolBar* bar, const QString& name, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

// A letter in its own style, the way word processors label these buttons.
QToolButton* MakeStyleButton(QToolBar* bar, const QString& name, const QString& letter, int tag,
                             const QString& hint)
{
    QToolButton* b = MakeButton(bar, name, hint);
    b->setText(letter);
    b->setCheckable(true);
    // Build's click lambda reads this tag back and passes it to ConvertStyle, so it must be one of
    // Converted's cases: 1 bold, 2 italic, 3 underline.
    b->setProperty("tag", tag);
    QFont f = b->font();
    // The letter is drawn 20% larger than the button's font: a 9 pt font becomes 10.8 pt.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(tag == 1);
    f.setItalic(tag == 2);
    f.setUnderline(tag == 3);
    b->setFont(f);
    b->setMinimumWidth(28);
    return b;
}

} // namespace

QString AnamnesisJobTitle()
{
    return GetLangText(QStringLiteral("rvfe.jobtitle"), QStringLiteral("Анамнез"));
}

// Only window-level settings are made here. Every button pointer and RichViewEdit1 stay null until
// Build runs.
TfmRVFEditor::TfmRVFEditor(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setObjectName(QStringLiteral("fmRVFEditor"));
    setWindowTitle(
        GetLangText(QStringLiteral("rvfe.caption"), QStringLiteral("Редактирование карточки")));
    // Tests can replace AskPrinter after construction. btnPrintClick prints nothing when it is
    // empty or returns false.
    AskPrinter = AskPrinterWithDialog;
    resize(729, 634);
}

void TfmRVFEditor::Build()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    col->addWidget(bar);

    // The close button is icon-only but has no icon until event sets one on the first show.
    sSpeedButton1 =
        MakeButton(bar, QStringLiteral("sSpeedButton1"),
                   GetLangText(QStringLiteral("rvfe.close.hint"),
                               QStringLiteral("Закрыть окно без сохранения изменений")));
    sSpeedButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addSeparator();
    btnUnderline = MakeStyleButton(
        bar, QStringLiteral("btnUnderline"),
        GetLangText(QStringLiteral("rvfe.underline"), QStringLiteral("Ч")), 3,
        GetLangText(QStringLiteral("rvfe.underline.hint"), QStringLiteral("Подчёркнутый")));
    btnItalic =
        MakeStyleButton(bar, QStringLiteral("btnItalic"),
                        GetLangText(QStringLiteral("rvfe.italic"), QStringLiteral("К")), 2,
                        GetLangText(QStringLiteral("rvfe.italic.hint"), QStringLiteral("Курсив")));
    btnBold = MakeStyleButton(
        bar, QStringLiteral("btnBold"),
        GetLangText(QStringLiteral("rvfe.bold"), QStringLiteral("Ж")), 1,
        GetLangText(QStringLiteral("rvfe.bold.hint"), QStringLiteral("Полужирный")));
    bar->addSeparator();
    btnRedo =
        MakeButton(bar, QStringLiteral("btnRedo"),
                   GetLangText(QStringLiteral("rvfe.redo.hint"),
                               QStringLiteral("Восстановления ошибочно отмененной операции")));
    btnRedo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnUndo = MakeButton(
        bar, QStringLiteral("btnUndo"),
        GetLangText(QStringLiteral("rvfe.undo.hint"), QStringLiteral("Отмена последней операции")));
    btnUndo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addSeparator();
    btnPrint =
        MakeButton(bar, QStringLiteral("btnPrint"),
                   GetLangText(QStringLiteral("rvfe.print.hint"), QStringLiteral("Распечатать")));
    btnPrint->setText(GetLangText(QStringLiteral("rvfe.print"), QStringLiteral("Печать")));
    btnSave = MakeButton(
        bar, QStringLiteral("btnSave"),
        GetLangText(QStringLiteral("rvfe.save.hint"), QStringLiteral("Сохранить карточку ")));
    btnSave->setText(GetLangText(QStringLiteral("rvfe.save"), QStringLiteral("Сохранить")));
    btnSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // RichViewEdit1 is declared as a QTextEdit, so RichTextEdit must derive from it.
    RichViewEdit1 = new RichTextEdit(this);
    RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
    RichViewEdit1->setAcceptRichText(true);
    col->addWidget(RichViewEdit1, 1);
    // Even a fresh editor goes through LoadDocument, so it starts with the Arial default font and
    // a document parented to the editor.
    LoadDocument(QTextDocument());

    // The lambda reads each button's tag at click time, and ConvertStyle maps the tag back to that
    // same button.
    for (QToolButton* b : {btnBold, btnItalic, btnUnderline})
        connect(b, &QToolButton::clicked, this,
                [this, b] { ConvertStyle(b->property("tag").toInt()); });
    // Moving the cursor or changing the format keeps the three style buttons in step with the text
    // under the cursor.
    connect(RichViewEdit1, &QTextEdit::currentCharFormatChanged, this, &TfmRVFEditor::FollowFormat);
    connect(btnUndo, &QToolButton::clicked, RichViewEdit1, &QTextEdit::undo);
    connect(btnRedo, &QToolButton::clicked, RichViewEdit1, &QTextEdit::redo);
    connect(btnPrint, &QToolButton::clicked, this, &TfmRVFEditor::btnPrintClick);
    // Save only accepts the dialog. The caller reads the edited text from Document() afterwards.
    connect(btnSave, &QToolButton::clicked, this, &QDialog::accept);
    connect(sSpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
}

bool TfmRVFEditor::event(QEvent* event)
{
    // The style's pictures are read from their files when the editor is first shown,
    // not at start-up, where the main window's show polishes the dialogs it owns.
    if (event->type() == QEvent::Show && sSpeedButton1 && sSpeedButton1->icon().isNull()) {
        // The null-icon test makes this block run once, and the sSpeedButton1 test skips a show
        // that comes before Build. btnPrint is left as text only.
        sSpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
        btnRedo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        btnUndo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    }
    return QDialog::event(event);
}

void TfmRVFEditor::LoadDocument(const QTextDocument& source)
{
    EnsureBuilt();
    // The clone is parented to the editor widget, and the caller's document is left unchanged.
    // Later edits do not reach it until the caller reads Document() back.
    QTextDocument* doc = source.clone(RichViewEdit1);
    // Normal text is Arial; fontconfig puts its metric twin where Arial is missing.
    QFont normal(QStringLiteral("Arial"));
    normal.setPointSize(10);
    doc->setDefaultFont(normal);
    // The editor frees a document it made itself; one of ours is freed here.
    QPointer<QTextDocument> old = RichViewEdit1->document();
    RichViewEdit1->setDocument(doc);
    // Only a document whose parent is the editor widget, like the clones made here, is deleted by
    // this line. If setDocument already freed the old document, the QPointer is null and nothing
    // is deleted twice.
    if (old && old->parent() == RichViewEdit1)
        delete old.data();
    doc->setUndoRedoEnabled(true);
    // Clearing the history means undo cannot step back into the previous card or into the loading
    // itself.
    doc->clearUndoRedoStacks();
    // This sets the buttons to match the loaded document straight away, without waiting for a
    // cursor move.
    FollowFormat(RichViewEdit1->currentCharFormat());
}

QTextDocument* TfmRVFEditor::Document()
{
    EnsureBuilt();
    // The returned document belongs to RichViewEdit1. The next LoadDocument deletes it, so callers
    // must not keep the pointer past that.
    return RichViewEdit1->document();
}

void TfmRVFEditor::SetReadOnly(bool readOnly)
{
    EnsureBuilt();
    RichViewEdit1->setReadOnly(readOnly);
    // The close button is not in this list, so a read-only card can still be dismissed.
    for (QToolButton* b : {btnBold, btnItalic, btnUnderline, btnUndo, btnRedo, btnSave, btnPrint})
        b->setEnabled(!readOnly);
}

namespace {

// A property that is switched off is removed rather than set to its default,
// so a format toggled on and off is the very format it was before and the
// document keeps one shared copy of it.
QTextCharFormat Converted(QTextCharFormat format, int tag, bool down)
{
    // Bold on sets the weight to Bold, and bold off removes FontWeight so the inherited weight
    // applies again. Any tag other than 1–3 returns the format unchanged.
    switch (tag) {
    case 1:
        if (down)
            format.setFontWeight(QFont::Bold);
        else
            format.clearProperty(QTextFormat::FontWeight);
        break;
    case 2:
        if (down)
            format.setFontItalic(true);
        else
            format.clearProperty(QTextFormat::FontItalic);
        break;
    case 3:
        if (down) {
            format.setFontUnderline(true);
        } else {
            // fontUnderline() can be answered by either property, so both are removed to switch
            // underline off.
            format.clearProperty(QTextFormat::TextUnderlineStyle);
            format.clearProperty(QTextFormat::FontUnderline);
        }
        break;
    }
    return format;
}

} // namespace

void TfmRVFEditor::ConvertStyle(int tag)
{
    EnsureBuilt();
    // An unknown tag maps to no button, and the call then does nothing.
    QToolButton* button = tag == 1   ? btnBold
                          : tag == 2 ? btnItalic
                          : tag == 3 ? btnUnderline
                                     : nullptr;
    if (!button)
        return;
    // The click has already toggled the button, so its checked state says whether the style goes
    // on or off. A direct caller must set the button first.
    const bool down = button->isChecked();
    QTextCursor cursor = RichViewEdit1->textCursor();
    // Without a selection, only the format for the next typed text changes.
    if (!cursor.hasSelection()) {
        RichViewEdit1->setCurrentCharFormat(
            Converted(RichViewEdit1->currentCharFormat(), tag, down));
        return;
    }
    // Each run of the selection keeps its other properties: only the one
    // property of the button changes, as one undo step.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Run {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    QTextDocument* doc = RichViewEdit1->document();
    // Walks every block that overlaps the selection and clips each fragment to it. For example, a
    // selection from 5 to 12 over fragments 0–8 and 8–20 gives runs 5–8 and 8–12, each with its
    // own converted format.
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                runs.push_back({from, to, Converted(fragment.charFormat(), tag, down)});
        }
    }
    // Runs are collected first: setting a format merges and splits fragments.
    QTextCursor edit(doc);
    // The edit block makes all runs a single undo step.
    edit.beginEditBlock();
    for (const Run& run : runs) {
        edit.setPosition(run.from);
        edit.setPosition(run.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(run.format);
    }
    edit.endEditBlock();
    // This puts back the user's cursor and selection as they were before the restyling.
    RichViewEdit1->setTextCursor(cursor);
}

void TfmRVFEditor::FollowFormat(const QTextCharFormat& format)
{
    // Any weight at or above Bold counts as bold, so a heavier weight also checks the button.
    // setChecked does not emit clicked, so this never calls ConvertStyle.
    btnBold->setChecked(format.fontWeight() >= QFont::Bold);
    btnItalic->setChecked(format.fontItalic());
    btnUnderline->setChecked(format.fontUnderline());
}

void TfmRVFEditor::btnPrintClick()
{
    const TPrinter printer = NewPrinter(true, this);
    // A null printer, a missing prompt or a cancelled prompt each end the call without printing.
    if (!printer || !AskPrinter || !AskPrinter(*printer, this))
        return;
    // Prints the live document, unsaved edits included, under the card's job title.
    PrintRichText(*printer, *Document(), AnamnesisJobTitle());
}

} // namespace pulvex

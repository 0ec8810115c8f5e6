#pragma once
// The Statistics tab's toolbar over the conclusion: save as RTF, copy the
// selection, paste (kept hidden), print. Saving and printing go through the main
// window's save dialog and printer set-up, which the program hands in.
#include <QWidget>

#include <functional>

class QPrinter;
class QTextDocument;
class QTextEdit;
class QToolButton;

namespace pulvex {

class TConclusionToolbar : public QWidget {
    Q_OBJECT
public:
    TConclusionToolbar(QTextEdit* conclusion, std::function<QTextDocument*()> document,
                       QWidget* parent = nullptr);

    // Asks for a name and saves the document as RTF (the main window's helper).
    std::function<void(QWidget* owner, const QTextDocument& doc)> SaveDocument;
    // The printer set-up dialog; false when cancelled.
    std::function<bool(QPrinter& printer, QWidget* owner)> AskPrinter;
    // Prints on the set-up printer; tests replace it.
    std::function<bool(QPrinter& printer, const QTextDocument& doc, const QString& jobTitle)>
        Print;

    QToolButton* tbStatSave;
    QToolButton* tbStatCopy;
    QToolButton* tbStatPaste;
    QToolButton* tbStatPrint;

    void tbStatSaveClick();
    void tbStatCopyClick();
    void tbStatPasteClick();
    void tbStatPrintClick();

    // The application title + " - " + the conclusion's word.
    static QString PrintJobTitle();

private:
    QTextEdit* m_conclusion;
    std::function<QTextDocument*()> m_document;
};

} // namespace pulvex

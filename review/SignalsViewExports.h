#pragma once
// The results view's way out for its data: the text exports of the RR
// intervals and of the signal, every chart as a picture on the clipboard and
// the statistics table as rich text. The buttons sit in a corner of what they
// take out; the view itself keeps no export logic.
#include <QObject>
#include <QString>

#include <functional>

class QToolButton;
class QWidget;

namespace pulvex {

class TfmSignalsview;
class TConclusionToolbar;

class TSignalsViewExports : public QObject {
    Q_OBJECT
public:
    explicit TSignalsViewExports(TfmSignalsview* view);

    // The save dialog (title, Qt filter, default name); an empty name cancels.
    // Tests replace it.
    std::function<QString(const QString& title, const QString& filter, const QString& name)>
        AskSaveFileName;
    // The card's nickname for the default names; without it the participant record's.
    std::function<QString()> CardNickName;

    // Signal chart: export and bitmap copy.
    QToolButton* sSpeedButton2;
    QToolButton* sSpeedButton7;
    // Intervalogram: export and copy of the hidden intervalogram copy.
    QToolButton* sSpeedButton12;
    QToolButton* sSpeedButton6;
    QToolButton* sSpeedButton4;  // scattergram
    QToolButton* sSpeedButton5;  // spectrum (its hidden copy)
    QToolButton* sSpeedButton3;  // power pie
    QToolButton* sSpeedButton8;  // LF/HF pie
    QToolButton* sSpeedButton1;  // histogram
    QToolButton* sSpeedButton10; // the statistics table
    // Over the conclusion on the Statistics tab.
    TConclusionToolbar* StatToolbar = nullptr;

    void sSpeedButton2Click();
    void sSpeedButton12Click();

    // The default name of an export with this prefix for the session on show.
    QString DefaultFileName(const QString& prefix) const;

private:
    QString AskFileName(const QString& prefix);
    void ShowError(const QString& text);
    void CopyChart(QWidget* chart, bool drawing, QWidget* sizeOf = nullptr);

    TfmSignalsview* m_view;
};

} // namespace pulvex

#pragma once
// What every seance window does alike, whatever its controller: the 100 ms read
// timer that stops with the reading, the modal run with the reading on, the closing
// that runs once and closes the seance, Escape that never ends a recording, a close
// asked from inside a tick, and the frames of its header and settings panel. Its widgets
// are built on first need: executing it, showing it or reaching its controller.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <initializer_list>
#include <memory>
#include <utility>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pulvex {

class IParticipantSettings;
class ISessionFiles;
class PlotCanvas;
class TSeanceLife;

class TSeanceWindow : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TSeanceWindow(QWidget* parent = nullptr);
    ~TSeanceWindow() override;

    // Null until the window is built.
    QPushButton* sbStart = nullptr;
    QToolButton* bSetup = nullptr;
    QFrame* pSetup = nullptr; // the settings panel the setup button shows and hides
    QTimer Timer1;

protected:
    // The controller the window shows now.
    virtual TSeanceLife& Seance() = 0;
    // The window's own part of closing, after the read timer stopped and before the
    // seance closes; runs once per seance.
    virtual void FormClose() {}
    // Shows the controller's state in every control.
    virtual void Refresh() = 0;
    // The window's widgets and texts.
    virtual void BuildWidgets() = 0;
    // Hands what the built window holds (its boxes, the pictures' count) to the controller.
    virtual void AttachController() = 0;
    // A new controller takes the widgets' state now, or when they are built.
    void ControllerChanged();
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

    // Shows the window maximised and modally with the reading on; the seance's result
    // once it closed.
    bool RunModal();
    // False for the second click of a double click, which would start and at once
    // stop a recording.
    bool StartClickAccepted();
    // After the handler that asked has returned: nothing closes in the middle of a tick.
    void CloseLater();

    // The window's column: `header` above a row that ends with `panel`; the row is
    // returned for the body before the panel.
    QHBoxLayout* LayOutColumn(QWidget* header);
    // The header's frame and its row.
    QFrame* MakeHeader(QHBoxLayout*& row);
    // The header's big start button and the setup button, at the end of its row.
    void AddStartAndSetup(QFrame* header, QHBoxLayout* row);
    // The start button: green to start, amber while counting down, red while it
    // stops the recording.
    void ShowStartButton(const QString& text, bool countingDown, bool stops);
    // The settings panel's frame, its column and its bold heading.
    QFrame* MakeSetupPanel(QVBoxLayout*& column, QLabel*& heading);

    // The threshold lines (chart, line id): at the value, shown and draggable while active.
    static void ShowThresholdLines(std::initializer_list<std::pair<PlotCanvas*, int>> lines,
                                   double value, bool active);
    // The program's seance files and the current participant's record, kept by the window.
    void MakeProgramRecords(ISessionFiles*& files, IParticipantSettings*& settings);

    std::unique_ptr<ISessionFiles> m_files;
    std::unique_ptr<IParticipantSettings> m_settings;
    QElapsedTimer m_lastStartClick;
    bool m_closing = false;
    bool m_refreshing = false;

private:
    void Build() final;
};

} // namespace pulvex

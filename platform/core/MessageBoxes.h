#pragma once
// Every message box and question of the program goes through this interface, so
// whole flows run headless in tests with the recording fake.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <deque>
#include <optional>

namespace pulvex {

enum class MsgKind { Information, Warning, Error, Confirmation, Plain };

// Buttons as flags; answers are the button that was chosen (Cancel when closed).
enum MsgButton : int {
    mbNone = 0,
    mbOK = 1,
    mbCancel = 2,
    mbYes = 4,
    mbNo = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbClose = 128,
};
using MsgButtons = int;

struct MessageRequest {
    MsgKind kind = MsgKind::Information;
    QString caption; // empty: the application title
    QString text;
    MsgButtons buttons = mbOK;
    MsgButton defaultButton = mbNone; // none: the first button
    std::optional<QPoint> position;   // global position of the box's top-left corner
    QPointer<QObject> owner;          // a QWidget when shown by a window
};

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    virtual MsgButton Show(const MessageRequest& request) = 0;
};

// The program's message boxes; tests replace them. Defaults to a fallback that
// answers with the default button and writes the text to standard error, until
// the application installs the Qt implementation.
IMessageBoxes& MessageBoxes();
void SetMessageBoxes(IMessageBoxes* boxes); // nullptr restores the fallback

// The program's title: the caption of boxes that bring none, of print jobs and
// of error boxes. Qt's application display name stays empty, or the platform
// would append it to the title of every window.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shortcuts.
MsgButton ShowMessage(MsgKind kind, const QString& caption, const QString& text,
                      MsgButtons buttons = mbOK, QObject* owner = nullptr);

// Records every request and answers from a queue (then the default button).
class RecordingMessageBoxes : public IMessageBoxes {
public:
    MsgButton Show(const MessageRequest& request) override;
    void QueueAnswer(MsgButton answer) { m_answers.push_back(answer); }
    QList<MessageRequest> requests;

private:
    std::deque<MsgButton> m_answers;
};

// Installs a fake for the scope of a test.
class ScopedMessageBoxes {
public:
    explicit ScopedMessageBoxes(IMessageBoxes* boxes);
    ~ScopedMessageBoxes();

private:
    IMessageBoxes* m_previous;
};

MsgButton DefaultAnswer(const MessageRequest& request);

} // namespace pulvex

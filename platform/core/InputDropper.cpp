#include "platform/core/InputDropper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>

namespace pulvex {

InputDropper::InputDropper()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (qobject_cast<QGuiApplication*>(app)) {
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->isVisible())
                FOpen.emplace_back(w);
        FHeld = QGuiApplication::mouseButtons();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FCursor = true;
    }
    app->installEventFilter(this);
    FInstalled = true;
}

InputDropper::~InputDropper()
{
    if (FInstalled)
        QCoreApplication::instance()->removeEventFilter(this);
    if (FCursor)
        QGuiApplication::restoreOverrideCursor();
}

bool InputDropper::WasOpen(const QObject* window) const
{
    return window && std::any_of(FOpen.begin(), FOpen.end(),
                                 [window](const QPointer<QWindow>& w) { return w == window; });
}

bool InputDropper::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    // A shortcut goes to its owner, and text composed by an input method to the
    // focus widget, not to a window: they follow the keys of the window that has
    // the focus.
    if (type == QEvent::ShortcutOverride || type == QEvent::Shortcut || type == QEvent::InputMethod)
        return WasOpen(QGuiApplication::focusWindow());
    // What the user does reaches a window first, as a spontaneous event; the
    // window hands it on to its widgets.
    if (!e->spontaneous() || !watched->isWindowType() || !WasOpen(watched))
        return false;
    switch (type) {
    case QEvent::MouseButtonRelease: {
        // The press reached a widget before the wait: the release comes far
        // away from it, so the widget lets go (a button rises, a drag ends, an
        // implicit grab ends) and nothing is clicked.
        const auto* release = static_cast<const QMouseEvent*>(e);
        if (FHeld & release->button()) {
            FHeld &= ~release->button();
            const QPointF away(-1e6, -1e6);
            QMouseEvent letGo(QEvent::MouseButtonRelease, away, away, away, release->button(),
                              release->buttons(), release->modifiers(), release->pointingDevice());
            QCoreApplication::sendEvent(watched, &letGo);
        }
        return true;
    }
    case QEvent::MouseMove:
        // A drag; a plain move only updates what the pointer hovers.
        return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    case QEvent::Close: {
        // The close button of a window's frame. The program's own close() of a
        // window comes the same way and is dropped as well; a popup or a tip,
        // which has no such button, closes whenever it is asked.
        const Qt::WindowType kind = static_cast<const QWindow*>(watched)->type();
        return kind != Qt::Popup && kind != Qt::ToolTip;
    }
    default:
        return false;
    }
}

} // namespace pulvex

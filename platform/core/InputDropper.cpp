#include "platform/core/InputDropper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace pulvex {

InputDropper::InputDropper()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        app->installEventFilter(this);
        FInstalled = true;
    }
}

InputDropper::~InputDropper()
{
    if (FInstalled)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InputDropper::eventFilter(QObject*, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace pulvex

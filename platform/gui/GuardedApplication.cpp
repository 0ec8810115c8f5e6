#include "platform/gui/GuardedApplication.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/MessageBoxes.h"

#include <exception>

namespace pulvex {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowMessage(MsgKind::Error, ApplicationTitle(), QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(MsgKind::Error, ApplicationTitle(),
                    core::GetLangText(QStringLiteral("app.unknownerror"),
                                      QStringLiteral("Неизвестная ошибка")));
    }
    return false;
}

} // namespace pulvex

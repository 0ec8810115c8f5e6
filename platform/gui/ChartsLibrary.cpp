#include "platform/gui/ChartsLibrary.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"

#include <QWidget>

#include <dlfcn.h>

#include <atomic>

namespace pulvex {

const char* ChartsLibraryName = "libQt6Charts.so.6";

bool LoadChartsLibrary(QWidget* owner)
{
    static std::atomic<bool> loaded{false};
    if (loaded.load())
        return true;
    // Never closed: the charts' objects and the resolved calls outlive any window.
    if (::dlopen(ChartsLibraryName, RTLD_NOW | RTLD_GLOBAL)) {
        loaded = true;
        return true;
    }
    const char* reason = ::dlerror();
    ShowMessage(MsgKind::Error, QString(),
                SafeFormat(core::GetLangText(QStringLiteral("charts.nolibrary"),
                                             QStringLiteral("Не удалось загрузить библиотеку "
                                                            "диаграмм, переустановите "
                                                            "программу. Причина: %s")),
                           QString::fromLocal8Bit(reason ? reason : "")),
                mbOK, owner);
    return false;
}

} // namespace pulvex

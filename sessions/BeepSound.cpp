// The beep's player, a module of its own (see PlayBeep.cpp): Qt Multimedia and the
// sound libraries behind it come with the first beep, not with every start.
#include "sessions/BeepSound.h"
#include "platform/core/ProgramModule.h"

#include <QSoundEffect>
#include <QString>
#include <QUrl>

PULVEX_MODULE_INTERFACE(PulvexPlayBeep, pulvex::kBeepSoundInterface);

extern "C" __attribute__((visibility("default"))) bool PulvexPlayBeep(const QString* file)
{
    // One effect for the program: the file is decoded once, not at every beat.
    static QSoundEffect* effect = new QSoundEffect();
    const QUrl url = QUrl::fromLocalFile(*file);
    if (effect->source() != url)
        effect->setSource(url);
    if (effect->status() == QSoundEffect::Error)
        return false;
    effect->stop();
    effect->play();
    return true;
}

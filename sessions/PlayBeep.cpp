#include "sessions/PlayBeep.h"

#include "shell/Paths.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace pulvex {

namespace {

// One effect for the program: the file is decoded once, not at every beat.
QSoundEffect* BeepEffect()
{
    static QSoundEffect* effect = new QSoundEffect();
    return effect;
}

} // namespace

bool PlayBeep()
{
    if (BeepSoundFile.isEmpty() || !QFileInfo::exists(BeepSoundFile))
        return false;
    QSoundEffect* e = BeepEffect();
    const QUrl url = QUrl::fromLocalFile(BeepSoundFile);
    if (e->source() != url)
        e->setSource(url);
    if (e->status() == QSoundEffect::Error)
        return false;
    e->stop();
    e->play();
    return true;
}

} // namespace pulvex

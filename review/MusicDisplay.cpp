#include "review/MusicDisplay.h"

#include "midi/musicframe/MusicFrameUnit.h"
#include "platform/core/MessageBoxes.h"
#include "review/MusicColors.h"
#include "review/SignalsViewModel.h"
#include "shell/Paths.h"

namespace pulvex {

TMusicDisplay::TMusicDisplay(QWidget* owner)
{
    MusicFolder = AppDir + QStringLiteral("Music/");
    QString error;
    MusicColors = LoadMusicColors(AppDir + QStringLiteral("music.ini"), error);
    if (!error.isEmpty())
        ShowMessage(MsgKind::Error, QString(), error, mbOK, owner);
    frMusic = new TfrMusic(owner);
}

void TMusicDisplay::ClearDisplay() { frMusic->LoadIVG({}); }

void TMusicDisplay::ShowAnalysis(const TSignalsViewModel& view)
{
    frMusic->LoadIVG(view.Intervalogram.RoundedIntervals);
}

} // namespace pulvex

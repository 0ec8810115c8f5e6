/*
 * Maps a request key to one field of the participant and seance source by checking the known keys
 * in turn. The file-name key joins the nickname and the seance date with an underscore and passes
 * the result through MakeValidFileName.
 */
#include "mainwindow/MusicInfo.h"

#include "platform/core/RtlText.h"
#include "shell/Paths.h"

namespace pulvex {

QString AnswerMusicInfo(const QString& what, const TMusicInfoSource& source)
{
    if (SameText(what, QStringLiteral("Patient.Surname")))
        return source.Surname;
    if (SameText(what, QStringLiteral("Patient.Nickname")))
        return source.NickName;
    if (SameText(what, QStringLiteral("Patient.Age")))
        return source.Age;
    if (SameText(what, QStringLiteral("Observation.DateTime")))
        return source.SeanceDate;
    if (SameText(what, QStringLiteral("Observation.FileName")))
        return MakeValidFileName(source.NickName + u'_' + source.SeanceDate);
    return {};
}

} // namespace pulvex

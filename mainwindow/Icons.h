#pragma once
// Pictures of the main window, drawn in code so the program ships no image files for them.
#include <QIcon>
#include <QList>

namespace pulvex {

// The picture list of both lists, by the index rules of TreeRules.h.
QList<QIcon> MakeTreeImages();

// Pictures 14 (game), 15 (base or monitoring session) and 16 (training session)
// of the main picture list, for the session buttons; index - 14 in the list.
QList<QIcon> MakeSessionImages();

enum TToolIcon {
    tiPatientAdd, tiPatientDel, tiPatientInfo, tiPatientFind, tiSeanceAdd, tiSeanceDel,
    tiSetup, tiHelp, tiMail, tiImport, tiShowCourse, tiShowPatients
};
QIcon MakeToolIcon(TToolIcon kind);

} // namespace pulvex

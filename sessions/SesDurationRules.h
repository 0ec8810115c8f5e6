#pragma once
// The choices of the session-length dialogs, kept apart from their widgets.
#include <QString>

namespace pulvex {

// Level of the training-parameters dialog's list item (index 0 and unknown ones: 0.25).
float SesDurationLevel(int index);
// Session length of the list item as "mm:ss" (unknown ones: "03:00").
QString SesDurationTime(int index);
// The monitoring-length edit after a change: blanks become "0", and the tens of
// minutes and of seconds are held at 5, so 59:59 is the longest length.
QString ClampMonitoringDurationText(const QString& text);

} // namespace pulvex

#pragma once
// The two borderless forms that the form container switches between: the
// participant list and the course list of the open participant.
#include <QLabel>
#include <QWidget>

namespace pulvex {

class TPatientTV;
class TCourseTV;

class TfmPatientTV : public QWidget {
    Q_OBJECT
public:
    explicit TfmPatientTV(QWidget* owner = nullptr);
    TPatientTV* PatientTV = nullptr;
};

class TfmCourseTV : public QWidget {
    Q_OBJECT
public:
    explicit TfmCourseTV(QWidget* owner = nullptr);
    QWidget* Panel1 = nullptr;
    QLabel* lbl1 = nullptr;
    // The open participant's name, set by the main window.
    QLabel* lblPatientName = nullptr;
    TCourseTV* CourseTV = nullptr;
};

extern TfmPatientTV* fmPatientTV;
extern TfmCourseTV* fmCourseTV;

} // namespace pulvex

#pragma once
// The two borderless forms that the form container switches between: the
// participant list and the course list of the open participant.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QLabel>
#include <QWidget>

#include <functional>

namespace pulvex {

class TPatientTV;
class TCourseTV;

class TfmPatientTV : public QWidget {
    Q_OBJECT
public:
    explicit TfmPatientTV(QWidget* owner = nullptr);
    TPatientTV* PatientTV = nullptr;
};

// Start-up shows the participant list: the course list's widgets come with its first
// show or first need.
class TfmCourseTV : public TBuiltOnFirstNeed<QWidget> {
    Q_OBJECT
public:
    explicit TfmCourseTV(QWidget* owner = nullptr);
    // Runs once the widgets are built, before they are laid out or shown.
    std::function<void()> OnBuilt;
    // None until built.
    QWidget* Panel1 = nullptr;
    QLabel* lbl1 = nullptr;
    // The open participant's name, set by the main window.
    QLabel* lblPatientName = nullptr;
    TCourseTV* CourseTV = nullptr;

protected:
    void Build() override;
};

extern TfmPatientTV* fmPatientTV;
extern TfmCourseTV* fmCourseTV;

} // namespace pulvex

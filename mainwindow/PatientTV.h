#pragma once
// The participant list and the course (seance) list of one participant.
#include "mainwindow/FennickTV.h"

namespace pulvex {

class TPatientData;
class TSeanceData;

class TPatientTV : public TFennickTV {
    Q_OBJECT
public:
    explicit TPatientTV(QWidget* owner = nullptr);

    // A top-level node with a copy of ID and Caption; the caller keeps its object.
    PVirtualNode AddPatient(const TPatientData& patientData);
    // Throws EInvalidCast for a node of another kind; nullptr for nullptr.
    TPatientData* GetPatientData(PVirtualNode node) const;
    // The nearest node from `node` upwards that holds a participant.
    PVirtualNode GetPatientNode(PVirtualNode node) const;
    void SortByName();

    int NodeImageIndex(PVirtualNode node) const override;
    bool PaintsFocusedRow() const override { return true; }
};

class TCourseTV : public TFennickTV {
    Q_OBJECT
public:
    explicit TCourseTV(QWidget* owner = nullptr);

    PVirtualNode AddSeance(const TSeanceData& seanceData);
    TSeanceData* GetSeanceData(PVirtualNode node) const;
    PVirtualNode GetSeanceNode(PVirtualNode node) const { return node; }
    // Prefix, date and, for an unfinished seance, the unfinished mark.
    QString GetCaption(PVirtualNode node) const;
    // Newest first; seances of the same minute keep their order.
    void SortByDate();

    QString NodeText(PVirtualNode node) const override { return GetCaption(node); }
    int NodeImageIndex(PVirtualNode node) const override;

    // The participant whose seances are shown; set by the main window.
    PVirtualNode PatientNode = nullptr;

private:
    QString FCaptionPrefix;
    QString FUnfinishedMark;
};

} // namespace pulvex

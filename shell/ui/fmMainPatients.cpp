// The participant list and the card of the main window.
#include "shell/ui/fmMain.h"

#include "shell/Database.h"
#include "shell/SeanceData.h"
#include "shell/ui/ListForms.h"
#include "shell/ui/PatientTV.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace pulvex {

void TfmMain::ClearPatientTV()
{
    PatientTV->Clear();
}

void TfmMain::FillPatientTV()
{
    ClearPatientTV();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!Database)
        return;
    TPatientDBObject& patients = *Database->Patient;
    for (bool ok = patients.First(); ok && !patients.ReadEOF(); ok = patients.Next()) {
        TPatientData data;
        ReadPatientRecord(data, Database);
        PatientTV->AddPatient(data);
    }
    if (PatientTV->TopLevelCount() > 0) {
        PatientTV->SortByName();
        PatientTV->SetFocusedNode(PatientTV->GetFirst());
    }
}

void TfmMain::PatientTVFocusChanging(PVirtualNode oldNode, PVirtualNode newNode)
{
    PVirtualNode oldPatient = PatientTV->GetPatientNode(oldNode);
    PVirtualNode newPatient = PatientTV->GetPatientNode(newNode);
    if (oldPatient && oldPatient != newPatient)
        SavePatientChanges(oldPatient);
    if (newNode && newNode != oldNode && oldPatient != newPatient)
        FillPatientInfo(PatientTV->GetPatientData(newPatient)->ID);
}

void TfmMain::PatientTVFocusChanged(PVirtualNode node)
{
    if (!node)
        FillPatientInfo(QString());
}

void TfmMain::FillPatientInfo(const QString& id)
{
    if (IsSexChanged)
        return;
    SetPatientInfo = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{SetPatientInfo};
    TPatientDBObject* patients = Database ? Database->Patient.get() : nullptr;
    const bool found = patients && !id.isEmpty() && patients->Find(id);
    const auto value = [&](const char* key) {
        return found ? patients->GetValue(QLatin1String(key)) : QString();
    };
    ENickName->setText(value("Name"));
    ESurname->setText(value("Surname"));
    EAge->setText(value("Age"));
    EAddress->setText(value("Address"));
    EPhone->setText(value("Phone"));
    EEducation->setText(value("Education"));
    EOccupation->setText(value("Occupation"));
    EJob->setText(value("Job"));
    EAntro1->setText(value("Antro1"));
    EAntro2->setText(value("Antro2"));
    EAntro3_M->setText(value("Antro3_M"));
    EAntro4->setText(value("Antro4"));
    EAntro5->setText(value("Antro5"));
    EAntro3_W->setCurrentIndex(EAntro3_W->findText(value("Antro3_W"), Qt::MatchExactly));
    if (found) {
        // Only exactly "M" or "W"; the buttons are not exclusive while both are clear.
        const QString gender = value("Gender");
        sRadioButton1->setAutoExclusive(false);
        sRadioButton2->setAutoExclusive(false);
        sRadioButton1->setChecked(gender == u"M");
        sRadioButton2->setChecked(gender == u"W");
        sRadioButton1->setAutoExclusive(true);
        sRadioButton2->setAutoExclusive(true);
    }
}

QString TfmMain::GetCurrentPatientSex() const
{
    if (sRadioButton1->isChecked())
        return QStringLiteral("M");
    if (sRadioButton2->isChecked())
        return QStringLiteral("W");
    return {};
}

void TfmMain::PatientInfoChange(QObject* sender)
{
    if (SetPatientInfo)
        return;
    PVirtualNode node = PatientTV->GetPatientNode(PatientTV->FocusedNode());
    if (!node)
        return;
    TPatientData* data = PatientTV->GetPatientData(node);
    data->Modify = true;
    if (sender == ENickName) {
        data->Caption = ENickName->text();
        if (fmCourseTV)
            fmCourseTV->lblPatientName->setText(data->Caption);
        PatientTV->InvalidateNode(node);
        PatientTV->SortByName();
    }
}

void TfmMain::SavePatientChanges(PVirtualNode node)
{
    TPatientData* data = node ? dynamic_cast<TPatientData*>(PatientTV->GetNodeObject(node)) : nullptr;
    if (!data || !data->Modify)
        return;
    data->Modify = false;
    if (!Database || !Database->Patient->Find(data->ID))
        return;
    TPatientDBObject& p = *Database->Patient;
    // A failing write keeps what was stored before it; the rest stays in memory until the next Update.
    try {
        const QString oldID = p.ID();
        p.SetValue(QStringLiteral("Name"), ENickName->text());
        data->ID = p.ID();
        if (CourseTV->PatientNode && oldID != data->ID) {
            for (PVirtualNode s = CourseTV->GetFirst(); s; s = CourseTV->GetNextSibling(s)) {
                TDataObject* seance = CourseTV->GetNodeObject(s);
                seance->ID.replace(oldID, data->ID, Qt::CaseInsensitive);
            }
        }
        p.SetValue(QStringLiteral("Surname"), ESurname->text());
        p.SetValue(QStringLiteral("Age"), EAge->text());
        p.SetValue(QStringLiteral("Address"), EAddress->text());
        p.SetValue(QStringLiteral("Phone"), EPhone->text());
        p.SetValue(QStringLiteral("Education"), EEducation->text());
        p.SetValue(QStringLiteral("Occupation"), EOccupation->text());
        p.SetValue(QStringLiteral("Job"), EJob->text());
        p.SetValue(QStringLiteral("Gender"), GetCurrentPatientSex());
        p.SetValue(QStringLiteral("Antro1"), EAntro1->text());
        p.SetValue(QStringLiteral("Antro2"), EAntro2->text());
        p.SetValue(QStringLiteral("Antro3_M"), EAntro3_M->text());
        p.SetValue(QStringLiteral("Antro3_W"), EAntro3_W->currentText());
        p.SetValue(QStringLiteral("Antro4"), EAntro4->text());
        p.SetValue(QStringLiteral("Antro5"), EAntro5->text());
        // "PatientEMail" and "DoctorEMail" are written by the exchange tab's fields,
        // which come with the exchange; writing nothing here keeps the stored ones.
        p.Update();
    } catch (const std::exception&) {
    }
}

} // namespace pulvex

#pragma once
// The folder database: DBDir + "DATA/" holds one folder per participant
// ("Student" + number + "_" + name), each holding one folder per seance
// ("Testblock" + "yyyy-mm-dd-hh-nn-ss"). TDB owns the two record sets.
#include "shell/DBObject.h"

#include <QObject>
#include <QString>

#include <memory>

namespace pulvex {

// The participant set. Besides its record lines it reads and writes the
// participant's documents as whole files in the participant's folder; a
// document that cannot be written throws EFileError and the old one stays.
class TPatientDBObject : public TDBObject {
public:
    explicit TPatientDBObject(TDB* owner);

    QString GetValue(const QString& name) const override;
    void SetValue(const QString& name, const QString& value) override;
    bool Add(const QString& newName) override;

    // The indexed properties: index 0..16 of PatientPropertyKeys.
    QString GetIndexedValue(int index) const;
    void SetIndexedValue(int index, const QString& value);

    // clang-format off
#define PULVEX_PATIENT_PROPERTY(prop, index) \
    QString prop() const { return GetIndexedValue(index); } \
    void Set##prop(const QString& value) { SetIndexedValue(index, value); }
    // clang-format on
    PULVEX_PATIENT_PROPERTY(VSportKind, 0)
    PULVEX_PATIENT_PROPERTY(VCommand, 1)
    PULVEX_PATIENT_PROPERTY(VDiscipline, 2)
    PULVEX_PATIENT_PROPERTY(VSurname, 3)
    PULVEX_PATIENT_PROPERTY(VTrainer, 4)
    PULVEX_PATIENT_PROPERTY(VPhone, 5)
    PULVEX_PATIENT_PROPERTY(VSex, 6)
    PULVEX_PATIENT_PROPERTY(VAntro1, 7)
    PULVEX_PATIENT_PROPERTY(VAntro2, 8)
    PULVEX_PATIENT_PROPERTY(VAntro3_M, 9)
    PULVEX_PATIENT_PROPERTY(VAntro3_W, 10)
    PULVEX_PATIENT_PROPERTY(VAntro4, 11)
    PULVEX_PATIENT_PROPERTY(VAntro5, 12)
    PULVEX_PATIENT_PROPERTY(VNickName, 13)
    PULVEX_PATIENT_PROPERTY(VDataPath1, 14)
    PULVEX_PATIENT_PROPERTY(VDataPath2, 15)
    PULVEX_PATIENT_PROPERTY(VAge, 16)
#undef PULVEX_PATIENT_PROPERTY

protected:
    QChar GUIDLetter() const override
    {
        return u'P';
    }

private:
    QString DocumentFile(const QString& name) const;
};

// Keys of the participant's indexed properties, by index.
extern const char* const PatientPropertyKeys[17];

// The seance set: folder names carry the creation time.
class TSeanceDBObject : public TDBObject {
public:
    explicit TSeanceDBObject(TDB* owner);

    // "Description" is escaped twice on writing and unescaped twice on reading.
    QString GetValue(const QString& name) const override;
    void SetValue(const QString& name, const QString& value) override;

protected:
    QChar GUIDLetter() const override { return u'S'; }
};

class TDB : public QObject {
    Q_OBJECT
public:
    TDB();
    // Close, then the participant set and the seance set store their changes.
    ~TDB() override;

    // Path := dbPath with "/" (empty stays empty); DataPath := Path + "DATA/";
    // lists the participants. The seance set is not positioned.
    void Open(const QString& dbPath);
    void Close();

    // The folder above the record id ("" when there is none): for a seance,
    // its participant.
    QString GetParentIDFromID(const QString& id) const;
    // A file named id + "*.dat" exists.
    bool SessionHasData(const QString& id) const;

    std::unique_ptr<TPatientDBObject> Patient;
    std::unique_ptr<TSeanceDBObject> Seance;
    QString Path;
    QString DataPath;

signals:
    // After a record's folder was moved to a new name.
    void OnIDChanged(pulvex::TDBObject* dbObject, const QString& oldID, const QString& newID);
};

// The program's database, created, opened and freed by the main window.
extern TDB* Database;

} // namespace pulvex

#pragma once
// Record sets over database folders: each sub-folder of a parent folder is one
// record, identified by its absolute path ending in "/", whose named values
// live in the folder's "Info.txt". One cursor per set, shared by every caller:
// any move changes the current record for all, and every move first stores the
// current record's pending changes through Update.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace pulvex {

class TDB;

// The abstract record set. Its BOF and EOF properties are read through
// ReadBOF and ReadEOF (EOF itself is a C library macro).
class TDBCustomObject {
public:
    virtual ~TDBCustomObject() = default;

    virtual QString GetValue(const QString& name) const = 0;
    virtual void SetValue(const QString& name, const QString& value) = 0;
    virtual QString ReadParentID() const = 0;
    virtual void WriteParentID(const QString& value) = 0;
    virtual bool ReadBOF() const = 0;
    virtual bool ReadEOF() const = 0;
    virtual QString ReadID() const = 0;
    virtual void WriteID(const QString& value) = 0;

    // The base bodies throw PulvexError ("Abstract method").
    virtual bool Add(const QString& newName);
    virtual bool First();
    virtual bool Last();
    virtual bool Next();
    virtual bool Prev();
    virtual bool Find(const QString& id);
    virtual bool Update();
    virtual bool Delete();
    virtual bool Exchange(QString& id1, QString& id2);

    QString ParentID() const { return ReadParentID(); }
    void SetParentID(const QString& value) { WriteParentID(value); }
    bool BOF() const { return ReadBOF(); }
    QString ID() const { return ReadID(); }
};

// The folder record set.
class TDBObject : public TDBCustomObject {
public:
    explicit TDBObject(TDB* owner);
    // Runs Update; a write error there is dropped (destructors never throw).
    ~TDBObject() override;
    TDBObject(const TDBObject&) = delete;
    TDBObject& operator=(const TDBObject&) = delete;

    QString GetValue(const QString& name) const override;
    // Marks the record modified; "Name" also renames the record's folder.
    void SetValue(const QString& name, const QString& value) override;
    QString ReadParentID() const override;
    // Update, then lists the sub-folders of value (empty: DBPath), then First.
    void WriteParentID(const QString& value) override;
    bool ReadBOF() const override;
    bool ReadEOF() const override;
    QString ReadID() const override;
    void WriteID(const QString& value) override;

    // False, with nothing listed, when the record's folder cannot be made.
    bool Add(const QString& newName) override;
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    // Case-insensitive lookup; an unknown identifier changes nothing.
    bool Find(const QString& id) override;
    // Writes "Info.txt" when modified and the folder exists; throws EFileError
    // when the write fails. The modified mark is cleared in every case.
    bool Update() override;
    // False when no record is current or its folder could not be removed
    // entirely (the record then stays listed and current).
    bool Delete() override;
    // Swaps the numbers of two records; the new identifiers come back in
    // id1 and id2. The listing is not refreshed.
    bool Exchange(QString& id1, QString& id2) override;

    virtual QString ReadFullPath() const;
    virtual QString ReadParentPath() const;
    QString FullPath() const { return ReadFullPath(); }

    // A set letter and the 32 upper-case hex digits of a new GUID.
    QString Create_GUID() const;

    // The local time that dated folder names carry; tests replace it.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

protected:
    friend class TDB;

    virtual QChar GUIDLetter() const { return u'N'; }

    QString MakeID(int number, const QString& name) const;
    QString MakeIDAt(int number, const QString& name, const QDateTime& time) const;
    int IDNumber(const QString& id) const;
    int NextIDNumber() const;

    TDB* DB = nullptr;
    QString DBPath;
    QString FPID;
    bool IsModified = false;
    int CurrPos = -1;
    QStringList Data;
    QStringList DirList;
    QString IDPrefix;
    QString FID;
    QString IDNewName;
    int IDNumDigits = 4;
    int IDFullLength = 40;
    bool SmartNum = false;
    bool UseDate = false;

private:
    void LoadRecord();
    void ClearRecord();
    void Rename(const QString& newName);
    int InsertSorted(const QString& id);
    int LowerBound(const QString& id) const;
    QString FreeDatedID(const QString& name, const QString& self) const;
};

} // namespace pulvex

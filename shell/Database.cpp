#include "shell/Database.h"

#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "shell/Errors.h"
#include "shell/InfoFile.h"

#include <QDir>

namespace pulvex {

TDB* Database = nullptr;

const char* const PatientPropertyKeys[17] = {
    "SportKind", "Command", "Discipline", "Surname",   "Trainer",  "Phone",
    "Sex",       "Antro1",  "Antro2",     "Antro3_M",  "Antro3_W", "Antro4",
    "Antro5",    "Name",    "DataPath1",  "DataPath2", "Age",
};

// ---- TPatientDBObject ----

TPatientDBObject::TPatientDBObject(TDB* owner) : TDBObject(owner)
{
    IDPrefix = QStringLiteral("Student");
    IDNewName = QStringLiteral("Новый");
    IDNumDigits = 4;
    IDFullLength = 40;
    SmartNum = true;
    UseDate = false;
}

QString TPatientDBObject::DocumentFile(const QString& name) const
{
    static const QString docs[] = {QStringLiteral("Epicrisis"), QStringLiteral("General Info"),
                                   QStringLiteral("Objective Research"),
                                   QStringLiteral("Additional Research")};
    for (const QString& d : docs)
        if (name == d)
            return FullPath() + d + QStringLiteral(".rtf");
    if (SameText(name, QStringLiteral("Options")))
        return FullPath() + QStringLiteral("Options.txt");
    return {};
}

// Documents are written as UTF-8 with a byte-order mark; files without one are
// read in the Windows code page they were made with.
QString TPatientDBObject::GetValue(const QString& name) const
{
    const QString file = DocumentFile(name);
    if (file.isEmpty())
        return TDBObject::GetValue(name);
    if (FullPath().isEmpty())
        return {};
    QByteArray bytes;
    if (!ReadRegularFile(file, bytes))
        return {};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return FromCp1251(bytes);
}

void TPatientDBObject::SetValue(const QString& name, const QString& value)
{
    const QString file = DocumentFile(name);
    if (file.isEmpty()) {
        TDBObject::SetValue(name, value);
        return;
    }
    // Without a current record there is no folder to write into.
    if (FullPath().isEmpty())
        return;
    QString error;
    if (!WriteWholeFile(file, QByteArrayLiteral("\xEF\xBB\xBF") + value.toUtf8(), &error))
        throw EFileError(error);
}

bool TPatientDBObject::Add(const QString& newName)
{
    return TDBObject::Add(newName);
}

QString TPatientDBObject::GetIndexedValue(int index) const
{
    if (index < 0 || index >= 17)
        return {};
    return GetValue(QString::fromLatin1(PatientPropertyKeys[index]));
}

void TPatientDBObject::SetIndexedValue(int index, const QString& value)
{
    if (index >= 0 && index < 17)
        SetValue(QString::fromLatin1(PatientPropertyKeys[index]), value);
}

// ---- TSeanceDBObject ----

TSeanceDBObject::TSeanceDBObject(TDB* owner) : TDBObject(owner)
{
    IDPrefix = QStringLiteral("Testblock");
    IDNewName.clear();
    IDNumDigits = 4;
    IDFullLength = 32;
    UseDate = true;
    SmartNum = false;
}

QString TSeanceDBObject::GetValue(const QString& name) const
{
    const QString v = TDBObject::GetValue(name);
    return SameText(name, QStringLiteral("Description")) ? UnescapeInfoValue(v) : v;
}

void TSeanceDBObject::SetValue(const QString& name, const QString& value)
{
    TDBObject::SetValue(name, SameText(name, QStringLiteral("Description")) ? EscapeInfoValue(value)
                                                                            : value);
}

// ---- TDB ----

TDB::TDB()
    : Patient(std::make_unique<TPatientDBObject>(this)),
      Seance(std::make_unique<TSeanceDBObject>(this))
{
}

TDB::~TDB()
{
    Close();
    Patient.reset();
    Seance.reset();
}

void TDB::Open(const QString& dbPath)
{
    Close();
    Path = dbPath;
    if (!Path.isEmpty() && !Path.endsWith(u'/'))
        Path += u'/';
    DataPath = Path + QStringLiteral("DATA/");
    // Health records: folders laid out (or left by an older version) open to
    // everyone become the owner's alone.
    if (!Path.isEmpty()) {
        MakeFolderPrivate(Path);
        MakeFolderPrivate(DataPath);
    }
    Patient->DBPath = DataPath;
    Seance->DBPath = DataPath;
    Patient->WriteParentID(QString());
}

void TDB::Close() {}

QString TDB::GetParentIDFromID(const QString& id) const
{
    if (id.size() < 2)
        return {};
    const qsizetype at = id.lastIndexOf(u'/', id.size() - 2);
    return at < 0 ? QString() : id.left(at + 1);
}

bool TDB::SessionHasData(const QString& id) const
{
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : id.left(slash + 1);
    const QString prefix = id.mid(slash + 1);
    // Compared by hand: the prefix is a file name, not a pattern.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : files)
        if (f.size() >= prefix.size() + 4 && SameText(f.left(prefix.size()), prefix) &&
            SameText(f.right(4), QStringLiteral(".dat")))
            return true;
    return false;
}

} // namespace pulvex

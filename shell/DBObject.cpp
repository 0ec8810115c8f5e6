#include "shell/DBObject.h"

#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "shell/Database.h"
#include "shell/Errors.h"
#include "shell/FolderOps.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace pulvex {
namespace {

const QString kInfoFileName = QStringLiteral("Info.txt");
const QString kStampPattern = QStringLiteral("yyyy-mm-dd-hh-nn-ss");
// Dated names step one second ahead while taken; a run this long means
// something other than a busy clock is wrong.
constexpr int kMaxDatedTries = 600;

bool PathTaken(const QString& id)
{
    QString p = id;
    if (p.endsWith(u'/'))
        p.chop(1);
    struct stat st;
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}

// Records are the owner's alone, and a linked folder is never entered.
int MakeOneFolder(const QString& id)
{
    return MakePrivateFolder(id);
}

int CompareIDs(const QString& a, const QString& b)
{
    return AnsiCompareText(a, b);
}

} // namespace

namespace {
[[noreturn]] bool AbstractError()
{
    throw PulvexError(QStringLiteral("Abstract error"));
}
} // namespace

bool TDBCustomObject::Add(const QString&)
{
    return AbstractError();
}
bool TDBCustomObject::First()
{
    return AbstractError();
}
bool TDBCustomObject::Last()
{
    return AbstractError();
}
bool TDBCustomObject::Next()
{
    return AbstractError();
}
bool TDBCustomObject::Prev()
{
    return AbstractError();
}
bool TDBCustomObject::Find(const QString&)
{
    return AbstractError();
}
bool TDBCustomObject::Update()
{
    return AbstractError();
}
bool TDBCustomObject::Delete()
{
    return AbstractError();
}
bool TDBCustomObject::Exchange(QString&, QString&)
{
    return AbstractError();
}

// ---- TDBObject ----

TDBObject::TDBObject(TDB* owner) : DB(owner) {}

TDBObject::~TDBObject()
{
    try {
        TDBObject::Update();
    } catch (const std::exception&) {
        // Nothing left to tell: the owner is going away.
    }
}

QString TDBObject::GetValue(const QString& name) const
{
    return UnescapeInfoValue(InfoGetValue(Data, name));
}

void TDBObject::SetValue(const QString& name, const QString& value)
{
    IsModified = true;
    InfoSetValue(Data, name, EscapeInfoValue(value));
    if (SameText(name, QStringLiteral("Name")))
        Rename(value);
}

QString TDBObject::ReadParentID() const
{
    return FPID;
}
QString TDBObject::ReadParentPath() const
{
    return FPID;
}
QString TDBObject::ReadID() const
{
    return FID;
}
QString TDBObject::ReadFullPath() const
{
    return FID;
}

void TDBObject::WriteID(const QString& value)
{
    Update();
    FID = value;
}

void TDBObject::WriteParentID(const QString& value)
{
    Update();
    DirList.clear();
    Data.clear();
    CurrPos = -1;
    FPID = value.isEmpty() ? DBPath : value;
    if (!FPID.endsWith(u'/'))
        FPID += u'/';
    const QStringList names = QDir(FPID).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (!name.startsWith(u'.'))
            DirList.append(FPID + name + u'/');
    std::stable_sort(DirList.begin(), DirList.end(),
                     [](const QString& a, const QString& b) { return CompareIDs(a, b) < 0; });
    First();
}

bool TDBObject::ReadBOF() const
{
    return CurrPos <= -1 || DirList.isEmpty();
}
bool TDBObject::ReadEOF() const
{
    return CurrPos >= DirList.size() || DirList.isEmpty();
}

void TDBObject::ClearRecord()
{
    FID.clear();
    Data.clear();
}

void TDBObject::LoadRecord()
{
    Data.clear();
    FID = DirList.at(CurrPos);
    // A record that cannot be read stays as far as it was read; the listing
    // must go on for the other records.
    try {
        const QString file = FID + kInfoFileName;
        if (QFileInfo::exists(file)) {
            LoadInfoFile(file, Data);
            if (GetValue(QStringLiteral("GUID")).isEmpty()) {
                SetValue(QStringLiteral("GUID"), Create_GUID());
                Update();
            }
        }
    } catch (const std::exception&) {
    }
}

bool TDBObject::First()
{
    Update();
    if (!DirList.isEmpty()) {
        CurrPos = 0;
        LoadRecord();
        return true;
    }
    CurrPos = -1;
    ClearRecord();
    return false;
}

bool TDBObject::Last()
{
    Update();
    CurrPos = std::max(int(DirList.size()) - 1, 0);
    if (!DirList.isEmpty()) {
        LoadRecord();
        return true;
    }
    ClearRecord();
    return false;
}

bool TDBObject::Next()
{
    Update();
    CurrPos = std::min(CurrPos + 1, int(DirList.size()));
    if (ReadEOF())
        ClearRecord();
    else
        LoadRecord();
    return !ReadEOF();
}

bool TDBObject::Prev()
{
    Update();
    CurrPos = std::max(CurrPos - 1, 0);
    if (ReadBOF())
        ClearRecord();
    else
        LoadRecord();
    return !ReadBOF();
}

int TDBObject::LowerBound(const QString& id) const
{
    const auto it =
        std::lower_bound(DirList.begin(), DirList.end(), id,
                         [](const QString& a, const QString& b) { return CompareIDs(a, b) < 0; });
    return int(it - DirList.begin());
}

int TDBObject::InsertSorted(const QString& id)
{
    const int at = LowerBound(id);
    DirList.insert(at, id);
    return at;
}

bool TDBObject::Find(const QString& id)
{
    const int at = LowerBound(id);
    if (at >= DirList.size() || CompareIDs(DirList.at(at), id) != 0)
        return false;
    Update();
    CurrPos = at;
    LoadRecord();
    return true;
}

bool TDBObject::Update()
{
    if (!IsModified)
        return false;
    IsModified = false;
    if (FID.isEmpty() || !QFileInfo(FID).isDir())
        return false;
    SaveInfoFile(FID + kInfoFileName, Data);
    return true;
}

QString TDBObject::MakeIDAt(int number, const QString& name, const QDateTime& time) const
{
    const QString clean = MakeValidFileName(Trim(name));
    const QString stamp = UseDate ? FormatDateTimeText(kStampPattern, time)
                                  : QString::number(number).rightJustified(IDNumDigits, u'0');
    QString folder = IDPrefix + stamp;
    if (!clean.isEmpty()) {
        folder = Copy(folder + u'_' + clean, 1, IDFullLength);
        // A cut through a surrogate pair would leave a name the disk cannot hold.
        if (!folder.isEmpty() && folder.back().isHighSurrogate())
            folder.chop(1);
    }
    return FPID + Trim(folder) + u'/';
}

QString TDBObject::MakeID(int number, const QString& name) const
{
    return MakeIDAt(number, name, UseDate ? Clock() : QDateTime());
}

int TDBObject::IDNumber(const QString& id) const
{
    qsizetype i = FPID.size() + IDPrefix.size();
    const auto isDigit = [&](qsizetype k) { return id.at(k) >= u'0' && id.at(k) <= u'9'; };
    if (i >= id.size() || !isDigit(i))
        return -1;
    qint64 n = 0;
    for (; i < id.size() && isDigit(i); ++i)
        n = std::min<qint64>(n * 10 + (id.at(i).unicode() - u'0'), INT_MAX);
    return int(n);
}

int TDBObject::NextIDNumber() const
{
    if (UseDate)
        return 0;
    if (SmartNum) {
        int p = 0;
        for (const QString& id : DirList) {
            const int n = IDNumber(id);
            if (n < 0)
                continue;
            if (n - p > 1)
                return n - 1;
            p = n;
        }
    } else if (!DirList.isEmpty()) {
        const int n = IDNumber(DirList.last());
        return n < 0 ? 0 : n + 1;
    }
    return int(DirList.size()) + 1;
}

// The dated name for now, or the next second whose name is free; self counts
// as free (a rename within the same second stays where it is).
QString TDBObject::FreeDatedID(const QString& name, const QString& self) const
{
    QDateTime t = Clock();
    QString id = MakeIDAt(0, name, t);
    for (int i = 0; i < kMaxDatedTries && id != self && PathTaken(id); ++i) {
        t = t.addSecs(1);
        id = MakeIDAt(0, name, t);
    }
    return id;
}

bool TDBObject::Add(const QString& newName)
{
    Update();
    if (FPID.isEmpty())
        return false;
    const QString name = newName.isEmpty() ? IDNewName : newName;
    // Only the database's own folders are ever made for a record (a fresh
    // program folder has no "DB/" yet); a missing participant folder means the
    // caller's identifier is stale.
    if (FPID == DBPath && !QFileInfo(FPID).isDir()) {
        if (DB && !DB->Path.isEmpty() && DBPath == DB->DataPath)
            MakeOneFolder(DB->Path);
        MakeOneFolder(FPID);
    }
    QString id;
    if (UseDate) {
        QDateTime t = Clock();
        for (int i = 0;; ++i) {
            id = MakeIDAt(0, name, t);
            const int err = MakeOneFolder(id);
            if (err == 0)
                break;
            if (err != EEXIST || i + 1 >= kMaxDatedTries)
                return false;
            t = t.addSecs(1);
        }
    } else {
        id = MakeID(NextIDNumber(), name);
        if (MakeOneFolder(id) != 0)
            return false;
    }
    FID = id;
    CurrPos = InsertSorted(id);
    LoadRecord();
    SetValue(QStringLiteral("GUID"), Create_GUID());
    SetValue(QStringLiteral("Name"), name);
    Update();
    return true;
}

void TDBObject::Rename(const QString& newName)
{
    const int n = IDNumber(FID);
    if (n < 0)
        return;
    const QString oldID = FID;
    const QString newID = UseDate ? FreeDatedID(newName, oldID) : MakeID(n, newName);
    if (newID == oldID)
        return;
    // The record keeps its identifier when the folder stays where it was, so
    // its pending changes still reach the disk.
    if (!MoveFolderNoReplace(oldID, newID))
        return;
    FID = newID;
    if (CurrPos >= 0 && CurrPos < DirList.size()) {
        DirList.removeAt(CurrPos);
        CurrPos = InsertSorted(newID);
    }
    if (DB)
        emit DB->OnIDChanged(this, oldID, newID);
}

bool TDBObject::Delete()
{
    Update();
    if (ReadEOF() || ReadBOF())
        return false;
    if (!RemoveFolderTree(FID))
        return false;
    DirList.removeAt(CurrPos);
    First();
    return true;
}

bool TDBObject::Exchange(QString& id1, QString& id2)
{
    if (!Find(id1))
        return false;
    const int n1 = IDNumber(FID);
    const QString name1 = GetValue(QStringLiteral("Name"));
    const QString path1 = FID;
    if (!Find(id2))
        return false;
    const int n2 = IDNumber(FID);
    const QString name2 = GetValue(QStringLiteral("Name"));
    const QString path2 = FID;
    const QString new1 = MakeID(n2, name1);
    const QString new2 = MakeID(n1, name2);
    const QString tmp = ReadParentPath() + QStringLiteral("Tmp/");

    // No step replaces a folder, and the stand-in folder is never removed: if
    // a move back failed it holds the first record.
    if (!MoveFolderNoReplace(path1, tmp))
        return false;
    if (!MoveFolderNoReplace(path2, new2)) {
        MoveFolderNoReplace(tmp, path1);
        return false;
    }
    if (!MoveFolderNoReplace(tmp, new1)) {
        MoveFolderNoReplace(new2, path2);
        MoveFolderNoReplace(tmp, path1);
        return false;
    }
    id1 = new1;
    id2 = new2;
    return true;
}

QString TDBObject::Create_GUID() const
{
    return GUIDLetter() + QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

} // namespace pulvex

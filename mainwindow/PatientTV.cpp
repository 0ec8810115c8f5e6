/*
 * Implements the participant tree and the course tree on top of TFennickTV. Each adds a node that
 * holds its own copy of the given data, reads that data back with a checked cast, sorts its
 * top-level nodes, and takes its picture index from the rules of TreeRules.h. The course tree also
 * builds each row's text from two language-table strings, read once in its constructor.
 */
#include "mainwindow/PatientTV.h"

#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/TreeRules.h"

namespace pulvex {

namespace {
void TakeFormFont(QWidget* tree, QWidget* owner)
{
    // Only a window owner's font is copied; a tree placed inside a non-window form keeps its own,
    // so the list forms set the font themselves.
    if (owner && owner->isWindow())
        tree->setFont(owner->font());
}
} // namespace

TPatientTV::TPatientTV(QWidget* owner) : TFennickTV(owner)
{
    TakeFormFont(this, owner);
}

PVirtualNode TPatientTV::AddPatient(const TPatientData& patientData)
{
    auto data = std::make_unique<TPatientData>();
    data->ID = patientData.ID;
    data->Caption = patientData.Caption;
    // A null parent makes a top-level node; the model takes over the new object through the
    // unique_ptr.
    return Model()->Add(nullptr, std::move(data));
}

TPatientData* TPatientTV::GetPatientData(PVirtualNode node) const
{
    TDataObject* d = GetNodeObject(node);
    if (!d)
        return nullptr;
    // A node without an object gives nullptr above. A node whose object is of another class throws
    // instead of returning a wrong pointer.
    auto* p = dynamic_cast<TPatientData*>(d);
    if (!p)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return p;
}

PVirtualNode TPatientTV::GetPatientNode(PVirtualNode node) const
{
    // A node whose Parent is null is never tested, so the walk stops there and returns nullptr.
    for (PVirtualNode n = node; n && n->Parent; n = n->Parent)
        if (dynamic_cast<TPatientData*>(GetNodeObject(n)))
            return n;
    return nullptr;
}

void TPatientTV::SortByName()
{
    SortTop([](const TDataObject& a, const TDataObject& b) {
        return CompareNodeNames(a.Caption, b.Caption) < 0;
    });
}

int TPatientTV::NodeImageIndex(PVirtualNode node) const
{
    // The picture depends only on the node's depth, not on its data.
    return PatientImageIndex(node->Level());
}

TCourseTV::TCourseTV(QWidget* owner) : TFennickTV(owner)
{
    TakeFormFont(this, owner);
    // The Russian texts are the fallbacks for when the language table lacks these keys.
    FCaptionPrefix = GetLangText(QStringLiteral("mf.msg23"), QStringLiteral("Обследование от"));
    FUnfinishedMark = GetLangText(QStringLiteral("mf.msg24"), QStringLiteral("[не завершено]"));
}

PVirtualNode TCourseTV::AddSeance(const TSeanceData& s)
{
    // Only the listed fields are copied; any other field of the new object keeps its default.
    auto data = std::make_unique<TSeanceData>();
    data->Caption = s.Caption;
    data->ID = s.ID;
    data->Date = s.Date;
    data->Status = s.Status;
    data->DataType = s.DataType;
    data->GUID = s.GUID;
    data->PatCanSync = s.PatCanSync;
    data->PatSyncViewed = s.PatSyncViewed;
    data->PatSyncDateTo = s.PatSyncDateTo;
    data->PatSyncDateFrom = s.PatSyncDateFrom;
    return Model()->Add(nullptr, std::move(data));
}

TSeanceData* TCourseTV::GetSeanceData(PVirtualNode node) const
{
    TDataObject* d = GetNodeObject(node);
    if (!d)
        return nullptr;
    auto* s = dynamic_cast<TSeanceData*>(d);
    if (!s)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return s;
}

QString TCourseTV::GetCaption(PVirtualNode node) const
{
    const TSeanceData* s = GetSeanceData(node);
    if (!s)
        return {};
    return SeanceCaption(FCaptionPrefix, FUnfinishedMark, s->Date, s->Status);
}

void TCourseTV::SortByDate()
{
    SortTop([](const TDataObject& a, const TDataObject& b) {
        // An object of another class sorts as if its date were empty, instead of failing the cast.
        const auto* sa = dynamic_cast<const TSeanceData*>(&a);
        const auto* sb = dynamic_cast<const TSeanceData*>(&b);
        return CompareSeanceDates(sa ? sa->Date : QString(), sb ? sb->Date : QString()) > 0;
    });
}

int TCourseTV::NodeImageIndex(PVirtualNode node) const
{
    const TSeanceData* s = GetSeanceData(node);
    // A node without data gets -1.
    if (!s)
        return -1;
    return SeanceImageIndex({s->Status, s->DataType, s->PatSyncViewed, s->PatSyncDateTo,
                             s->PatSyncDateFrom});
}

} // namespace pulvex

#pragma once
// The owner-drawn list control of the main window's participant and course lists.
// Each node owns one data object; the nodes are kept in an item model so the
// view, the keyboard and the accessibility tools work as for any Qt list.
#include "shell/Errors.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

namespace pulvex {

class TDataObject;

// Asking a node for the wrong kind of data object.
class EInvalidCast : public PulvexError {
public:
    using PulvexError::PulvexError;
};

struct TVirtualNode {
    std::unique_ptr<TDataObject> Data;
    TVirtualNode* Parent = nullptr;
    std::vector<std::unique_ptr<TVirtualNode>> Children;
    int Level() const;
    ~TVirtualNode();
};
using PVirtualNode = TVirtualNode*;

class TFennickTV;

class TFennickModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TFennickModel(TFennickTV* tree);
    ~TFennickModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(PVirtualNode node) const;
    PVirtualNode NodeOf(const QModelIndex& index) const;
    PVirtualNode Add(PVirtualNode parent, std::unique_ptr<TDataObject> data);
    void Remove(PVirtualNode node);
    void Clear();
    // Stable: nodes that compare equal keep their order.
    void SortTop(const std::function<bool(const TDataObject&, const TDataObject&)>& less);
    void NodeChanged(PVirtualNode node);
    TVirtualNode& Root() { return FRoot; }

private:
    TFennickTV* FTree;
    TVirtualNode FRoot;
};

class TFennickTV : public QTreeView {
    Q_OBJECT
public:
    static constexpr int NodeHeight = 36;
    static constexpr int TextMargin = 4;

    explicit TFennickTV(QWidget* owner = nullptr);
    ~TFennickTV() override;

    // A child of `parent` (nullptr: the top level) holding a new TSeanceData or
    // TPatientData with the caption set and Modify false.
    PVirtualNode AddNode(PVirtualNode parent, const QString& caption, bool isSeance);
    TDataObject* GetNodeObject(PVirtualNode node) const;
    QString GetNodeCaption(PVirtualNode node) const;
    void DeleteNode(PVirtualNode node);
    void Clear();

    PVirtualNode FocusedNode() const;
    // Focusing a node also selects it; nullptr clears the focus.
    void SetFocusedNode(PVirtualNode node);
    PVirtualNode GetFirst() const;
    PVirtualNode GetNextSibling(PVirtualNode node) const;
    PVirtualNode GetPreviousSibling(PVirtualNode node) const;
    int TopLevelCount() const;
    // Repaint of one node after its object changed.
    void InvalidateNode(PVirtualNode node);

    void SetImages(const QList<QIcon>& images) { FImages = images; viewport()->update(); }
    const QList<QIcon>& Images() const { return FImages; }
    QIcon ImageAt(int index) const { return index >= 0 && index < FImages.size() ? FImages[index] : QIcon(); }

    // What a node shows; the course list shows more than the caption.
    virtual QString NodeText(PVirtualNode node) const;
    virtual int NodeImageIndex(PVirtualNode node) const;
    // The participant list paints the focused row itself.
    virtual bool PaintsFocusedRow() const { return false; }

    TFennickModel* Model() const { return FModel; }

signals:
    // Before and after a change of the focused node; the change is always allowed.
    void FocusChanging(pulvex::PVirtualNode oldNode, pulvex::PVirtualNode newNode);
    void FocusChanged(pulvex::PVirtualNode node);
    void NodeDblClick(pulvex::PVirtualNode node);

protected:
    void SortTop(const std::function<bool(const TDataObject&, const TDataObject&)>& less);

private:
    TFennickModel* FModel;
    QList<QIcon> FImages;
};

// Draws a node: the focused-row fill (participant list), the picture and the text.
class TFennickDelegate : public QStyledItemDelegate {
public:
    explicit TFennickDelegate(TFennickTV* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TFennickTV* FTree;
};

// Colours of the lists.
QColor FennickSelectionColor(); // RGB(177, 180, 191)

} // namespace pulvex

/*
 * Implements a single-column list whose rows are TVirtualNode objects in an owned tree: each node
 * owns its children and its data object, and the model's invisible FRoot holds the top level.
 * Model indexes carry the node pointer, so NodeOf is a cast and IndexOf finds a node's row by
 * searching its siblings. TFennickTV wraps the model with node-based calls for adding, deleting,
 * focusing and walking siblings, and turns changes of the current index into FocusChanging and
 * FocusChanged. The virtual NodeText and NodeImageIndex supply each row's text and picture, and
 * both the model and TFennickDelegate call them.
 */
#include "mainwindow/FennickTV.h"

#include "shell/SeanceData.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>

namespace pulvex {

QColor FennickSelectionColor()
{
    return QColor(177, 180, 191);
}

// Counts ancestors minus the root, so a child of a top-level node, whose ancestors are its parent
// and the root, is at level 1.
int TVirtualNode::Level() const
{
    int level = -1; // the invisible root stands above the top level
    for (const TVirtualNode* p = Parent; p; p = p->Parent)
        ++level;
    return level;
}

// Children go first, then the data object: the data belongs to the node.
TVirtualNode::~TVirtualNode()
{
    Children.clear();
    Data.reset();
}

TFennickModel::TFennickModel(TFennickTV* tree) : QAbstractItemModel(tree), FTree(tree) {}

TFennickModel::~TFennickModel() = default;

QModelIndex TFennickModel::index(int row, int column, const QModelIndex& parent) const
{
    // An invalid parent means the root; only column 0 and existing rows give an index.
    const TVirtualNode* p = parent.isValid() ? NodeOf(parent) : &FRoot;
    if (column != 0 || row < 0 || size_t(row) >= p->Children.size())
        return {};
    return createIndex(row, 0, p->Children[size_t(row)].get());
}

QModelIndex TFennickModel::parent(const QModelIndex& child) const
{
    PVirtualNode n = NodeOf(child);
    // Top-level nodes report no parent, as Qt expects for children of the root.
    if (!n || !n->Parent || n->Parent == &FRoot)
        return {};
    return IndexOf(n->Parent);
}

int TFennickModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TVirtualNode* p = parent.isValid() ? NodeOf(parent) : &FRoot;
    return int(p->Children.size());
}

int TFennickModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TFennickModel::data(const QModelIndex& index, int role) const
{
    PVirtualNode n = NodeOf(index);
    if (!n)
        return {};
    switch (role) {
    // The tooltip repeats the shown text, so a shortened caption can be read in full.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return FTree->NodeText(n);
    // ImageAt returns a null icon for -1 or any index out of range, so no picture is shown.
    case Qt::DecorationRole:
        return FTree->ImageAt(FTree->NodeImageIndex(n));
    default:
        return {};
    }
}

Qt::ItemFlags TFennickModel::flags(const QModelIndex& index) const
{
    // The empty area of the view accepts drops; rows can be dragged and selected but not edited.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QModelIndex TFennickModel::IndexOf(PVirtualNode node) const
{
    // The root and detached nodes have no index; the search time grows with the number of
    // siblings.
    if (!node || !node->Parent)
        return {};
    const auto& siblings = node->Parent->Children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [&](const auto& c) { return c.get() == node; });
    if (it == siblings.end())
        return {};
    return createIndex(int(it - siblings.begin()), 0, node);
}

PVirtualNode TFennickModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<PVirtualNode>(index.internalPointer()) : nullptr;
}

PVirtualNode TFennickModel::Add(PVirtualNode parent, std::unique_ptr<TDataObject> data)
{
    // A null parent adds the node at the top level; the new node always goes last.
    TVirtualNode* p = parent ? parent : &FRoot;
    const int row = int(p->Children.size());
    // Views are told before the node is appended, using the old child count as the new row.
    beginInsertRows(parent ? IndexOf(parent) : QModelIndex(), row, row);
    auto node = std::make_unique<TVirtualNode>();
    node->Data = std::move(data);
    node->Parent = p;
    PVirtualNode result = node.get();
    p->Children.push_back(std::move(node));
    endInsertRows();
    return result;
}

void TFennickModel::Remove(PVirtualNode node)
{
    if (!node || !node->Parent)
        return;
    const QModelIndex idx = IndexOf(node);
    if (!idx.isValid())
        return;
    TVirtualNode* p = node->Parent;
    beginRemoveRows(idx.parent(), idx.row(), idx.row());
    // Holding the node here keeps it, its subtree and its data alive until after endRemoveRows, so
    // the views are notified while the pointers still point at live nodes.
    std::unique_ptr<TVirtualNode> gone = std::move(p->Children[size_t(idx.row())]);
    p->Children.erase(p->Children.begin() + idx.row());
    endRemoveRows();
}

void TFennickModel::Clear()
{
    beginResetModel();
    // Destroys every node and its data object; any PVirtualNode held elsewhere is stale
    // afterwards.
    FRoot.Children.clear();
    endResetModel();
}

void TFennickModel::SortTop(const std::function<bool(const TDataObject&, const TDataObject&)>& less)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by node pointer, because sorting moves the unique pointers
    // but not the nodes they own.
    const QModelIndexList before = persistentIndexList();
    QList<PVirtualNode> nodes;
    for (const QModelIndex& i : before)
        nodes << NodeOf(i);
    // Only the top level is reordered; less is applied to each node's data object, so every
    // top-level node needs one.
    std::stable_sort(FRoot.Children.begin(), FRoot.Children.end(),
                     [&](const auto& a, const auto& b) { return less(*a->Data, *b->Data); });
    QModelIndexList after;
    for (PVirtualNode n : nodes)
        after << IndexOf(n);
    // Each persistent index moves to its node's new row; deeper nodes keep their rows.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFennickModel::NodeChanged(PVirtualNode node)
{
    const QModelIndex i = IndexOf(node);
    // A node without a valid index sends no signal.
    if (i.isValid())
        emit dataChanged(i, i);
}

TFennickTV::TFennickTV(QWidget* owner) : QTreeView(owner), FModel(new TFennickModel(this))
{
    setModel(FModel);
    setItemDelegate(new TFennickDelegate(this));
    setHeaderHidden(true);
    // The hidden header's own minimum, the font's widest character, never binds: the
    // stretched column keeps at least its default width. Asked for, it would load the
    // list's font at start-up, before the list is first drawn.
    header()->setMinimumSectionSize(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setFrameShape(QFrame::NoFrame);
    setAutoScroll(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QPalette pal = palette();
    // Rows are drawn on the button colour, and selected text keeps the normal text colour.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    pal.setColor(QPalette::Highlight, FennickSelectionColor());
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::WindowText));
    setPalette(pal);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Either pointer is null when there was or is no current row.
                PVirtualNode oldNode = FModel->NodeOf(previous);
                PVirtualNode newNode = FModel->NodeOf(current);
                emit FocusChanging(oldNode, newNode);
                // Selecting the new current row puts focus and selection on the same row before
                // FocusChanged is sent.
                if (current.isValid())
                    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
                emit FocusChanged(newNode);
            });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit NodeDblClick(FModel->NodeOf(i)); });
}

TFennickTV::~TFennickTV()
{
    // The nodes go before the signals could reach half-destroyed handlers.
    const QSignalBlocker block(selectionModel());
    FModel->Clear();
}

PVirtualNode TFennickTV::AddNode(PVirtualNode parent, const QString& caption, bool isSeance)
{
    std::unique_ptr<TDataObject> data;
    // isSeance picks the data class; Modify is cleared so the new node starts unmodified.
    if (isSeance)
        data = std::make_unique<TSeanceData>();
    else
        data = std::make_unique<TPatientData>();
    data->Caption = caption;
    data->Modify = false;
    return FModel->Add(parent, std::move(data));
}

TDataObject* TFennickTV::GetNodeObject(PVirtualNode node) const
{
    return node ? node->Data.get() : nullptr;
}

QString TFennickTV::GetNodeCaption(PVirtualNode node) const
{
    TDataObject* d = GetNodeObject(node);
    return d ? d->Caption : QString();
}

void TFennickTV::DeleteNode(PVirtualNode node)
{
    if (!node)
        return;
    // If the focused node is this node or lies in its subtree, focus is cleared first, so
    // FocusChanging and FocusChanged report nullptr before the node is freed.
    for (PVirtualNode f = FocusedNode(); f; f = f->Parent)
        if (f == node) {
            SetFocusedNode(nullptr);
            break;
        }
    FModel->Remove(node);
}

void TFennickTV::Clear()
{
    // Focus is cleared while signals still run, so listeners see nullptr; the reset itself runs
    // with the selection model's signals blocked.
    SetFocusedNode(nullptr);
    const QSignalBlocker block(selectionModel());
    FModel->Clear();
}

PVirtualNode TFennickTV::FocusedNode() const
{
    return FModel->NodeOf(currentIndex());
}

void TFennickTV::SetFocusedNode(PVirtualNode node)
{
    const QModelIndex i = FModel->IndexOf(node);
    if (i.isValid()) {
        // ClearAndSelect leaves this node as the only selected row, and scrollTo brings it into
        // view.
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        scrollTo(i);
    } else {
        // nullptr, the root or a node outside the tree all clear the current row and the
        // selection.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

PVirtualNode TFennickTV::GetFirst() const
{
    return TopLevelCount() > 0 ? FModel->Root().Children.front().get() : nullptr;
}

PVirtualNode TFennickTV::GetNextSibling(PVirtualNode node) const
{
    if (!node || !node->Parent)
        return nullptr;
    const auto& siblings = node->Parent->Children;
    // Stops one short of the end, so the last sibling gives nullptr.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return siblings[i + 1].get();
    return nullptr;
}

PVirtualNode TFennickTV::GetPreviousSibling(PVirtualNode node) const
{
    if (!node || !node->Parent)
        return nullptr;
    const auto& siblings = node->Parent->Children;
    // Starts at 1, so the first sibling gives nullptr.
    for (size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return siblings[i - 1].get();
    return nullptr;
}

int TFennickTV::TopLevelCount() const
{
    return int(FModel->Root().Children.size());
}

void TFennickTV::InvalidateNode(PVirtualNode node)
{
    FModel->NodeChanged(node);
}

QString TFennickTV::NodeText(PVirtualNode node) const
{
    return GetNodeCaption(node);
}

int TFennickTV::NodeImageIndex(PVirtualNode) const
{
    // No picture by default; subclasses return an index into the images.
    return -1;
}

void TFennickTV::SortTop(const std::function<bool(const TDataObject&, const TDataObject&)>& less)
{
    FModel->SortTop(less);
}

TFennickDelegate::TFennickDelegate(TFennickTV* tree) : QStyledItemDelegate(tree), FTree(tree) {}

void TFennickDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    PVirtualNode node = FTree->Model()->NodeOf(index);
    if (!node)
        return;
    painter->save();
    const QRect cell = option.rect;
    const bool focused = node == FTree->FocusedNode();
    const bool selected = option.state & QStyle::State_Selected;
    // With PaintsFocusedRow, the focused row is filled even when the list lacks focus; otherwise a
    // selected row gets the full fill only while the list has focus.
    if (FTree->PaintsFocusedRow() ? focused : selected && FTree->hasFocus()) {
        painter->fillRect(cell, FennickSelectionColor());
    } else if (selected) {
        // Without the focus the row stays marked, paler and outlined, so the user
        // still sees which seance the results show.
        painter->fillRect(cell, FennickSelectionColor().lighter(112));
        painter->setPen(FennickSelectionColor().darker(120));
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    } else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(cell, FennickSelectionColor().lighter(125));

    int x = cell.left() + TFennickTV::TextMargin;
    const QIcon icon = FTree->ImageAt(FTree->NodeImageIndex(node));
    if (!icon.isNull()) {
        const int size = 24;
        // The 24 px picture is centred vertically: in a 36 px row its top sits 6 px below the
        // cell's top.
        icon.paint(painter, QRect(x, cell.top() + (cell.height() - size) / 2, size, size));
        x += size + TFennickTV::TextMargin;
    }
    painter->setFont(FTree->font());
    painter->setPen(FTree->palette().color(QPalette::WindowText));
    const QFontMetrics fm(FTree->font());
    const QRect textRect(x, cell.top(), cell.right() - x, cell.height());
    // Text too wide for the rest of the cell is cut with an ellipsis on the right.
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(FTree->NodeText(node), Qt::ElideRight, textRect.width()));
    painter->restore();
}

QSize TFennickDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    PVirtualNode node = FTree->Model()->NodeOf(index);
    const QFontMetrics fm(FTree->font());
    // The width is both margins plus the full text, so 100 px of text with a picture gives 8 + 100
    // + 28 = 136; the height is always NodeHeight.
    int w = TFennickTV::TextMargin * 2 + (node ? fm.horizontalAdvance(FTree->NodeText(node)) : 0);
    if (node && !FTree->ImageAt(FTree->NodeImageIndex(node)).isNull())
        w += 24 + TFennickTV::TextMargin;
    return QSize(w, TFennickTV::NodeHeight);
}

} // namespace pulvex

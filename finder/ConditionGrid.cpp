/*
 * Implements the condition grid as a QTreeWidget whose logical column 0 holds the step numbers, so
 * every caller column index is shifted by one, and the tree lines and row image sit in logical
 * column 1. Rows are GridRow items that hold the caller's record through a shared_ptr and release
 * it when they are deleted. Any insertion, removal or move in the model calls renumber, which
 * writes 1-based numbers on top-level rows only. dragMoveEvent checks each drag, and DropRow
 * carries it out through MoveRow instead of the view's own move. A delegate shortens each cell's
 * text to the room its column leaves.
 */
#include "ConditionGrid.h"

#include "controls/ImageList.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <functional>

namespace {

constexpr int StepColumn = 0;
// Example: a text 120 px wide in a 100 px column is chopped until it is at most 92 px, and then
// "..." is added.
constexpr int Margin = 8; // a shortened text keeps this much room in its column

// A row with its caller's record.
class GridRow : public QTreeWidgetItem {
public:
    GridRow() = default;
    // Owned by the row, so the record lives exactly as long as the row and goes when the row or
    // its parent is deleted.
    std::shared_ptr<void> record;
};

// Draws every column's text shortened with "..." as the grid does, not with Qt's own elision.
class ShortenedTextDelegate : public QStyledItemDelegate {
public:
    explicit ShortenedTextDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {}

protected:
    // Turns off Qt's elision and computes the room the text really has. In the tree column it
    // subtracts the indentation for each ancestor level, one more level when the root is
    // decorated, and the icon plus 4 px. Example: a 200 px column, a member at depth 1, 20 px
    // indentation and a 24 px icon leave 200 - 40 - 28 = 132 px.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideNone;
        int width = m_view->columnWidth(index.column());
        if (index.column() == m_view->treePosition()) {
            int depth = 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            width -= m_view->indentation() * (depth + (m_view->rootIsDecorated() ? 1 : 0));
            if (!option->icon.isNull())
                width -= option->decorationSize.width() + 4;
        }
        option->text = CConditionGrid::shortenText(option->text, width, option->fontMetrics);
    }

private:
    QTreeView* m_view;
};

} // namespace

CConditionGrid::CConditionGrid(QWidget* parent) : QTreeWidget(parent) {
    // Only the step column exists at first; InsertColumn adds the caller's columns after it.
    setColumnCount(1);
    setHeaderLabels({QString()});
    // The tree lines and icon go into logical column 1, the caller's column 0.
    setTreePosition(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setIconSize(QSize(24, 24));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // The view's own InternalMove never moves anything, because dropEvent replaces it with
    // DropRow.
    setDragDropMode(QAbstractItemView::InternalMove);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setItemDelegate(new ShortenedTextDelegate(this));

    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* row) { Q_EMIT rowClicked(row); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) { Q_EMIT rowClicked(row); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { Q_EMIT rowDoubleClicked(row); });
    // Renumbering follows every structural change, including the changes DropRow, MoveRow and
    // DeleteRow make.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { renumber(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { renumber(); });
    connect(model(), &QAbstractItemModel::rowsMoved, this, [this] { renumber(); });
}

CConditionGrid::~CConditionGrid() = default;

void CConditionGrid::SetStepColumn(const QString& title, int width) {
    headerItem()->setText(StepColumn, title);
    headerItem()->setTextAlignment(StepColumn, Qt::AlignRight | Qt::AlignVCenter);
    setColumnWidth(StepColumn, width);
}

void CConditionGrid::InsertColumn(int column, const QString& title, int alignment, int width) {
    // The column count grows only when the column is new. Inserting at an existing index retitles
    // that column instead of shifting the others; for example, column 2 becomes logical 3 and the
    // count rises to 4 if it was smaller.
    const int logical = column + 1;
    if (logical >= columnCount())
        setColumnCount(logical + 1);
    headerItem()->setText(logical, title);
    // Any value other than 1 or 2 gives left alignment.
    const Qt::Alignment align = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    headerItem()->setTextAlignment(logical, align | Qt::AlignVCenter);
    setColumnWidth(logical, width);
}

void CConditionGrid::SetImageList(const corvanta::ImageList* images) {
    m_images = images;
}

QTreeWidgetItem* CConditionGrid::InsertRow(const QString& text, int image, QTreeWidgetItem* parent,
                                           QTreeWidgetItem* after) {
    auto* row = new GridRow;
    row->setFlags(row->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    row->setText(1, text);
    // Copies the header's alignment only for columns that exist now; columns inserted later keep
    // the default alignment on older rows.
    for (int c = 1; c < columnCount(); ++c)
        row->setTextAlignment(c, headerItem()->textAlignment(c));
    row->setTextAlignment(StepColumn, Qt::AlignRight | Qt::AlignVCenter);
    SetRowImage(row, image);
    if (parent) {
        // `after` is used only when it is a child of `parent`; otherwise the row goes last under
        // `parent`.
        const int at = after && after->parent() == parent ? parent->indexOfChild(after) + 1 : parent->childCount();
        parent->insertChild(at, row);
    } else {
        const int at = after && !after->parent() ? indexOfTopLevelItem(after) + 1 : topLevelItemCount();
        insertTopLevelItem(at, row);
    }
    SetBold(row, true);
    return row;
}

void CConditionGrid::SetRowImage(QTreeWidgetItem* row, int image) {
    if (!row)
        return;
    // A missing image list or an empty image leaves the row without an icon.
    const QImage picture = m_images ? m_images->image(image) : QImage();
    row->setIcon(1, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

void CConditionGrid::SetColumnText(QTreeWidgetItem* row, int column, const QString& text) {
    if (!row || column < 0)
        return;
    // Caller column c is logical c + 1, so the last caller column is columnCount() - 2.
    if (column + 1 >= columnCount())
        return; // a column the header does not have is never drawn
    row->setText(column + 1, text);
}

QString CConditionGrid::GetColumnText(const QTreeWidgetItem* row, int column) const {
    if (!row || column < 0 || column + 1 >= columnCount())
        return {};
    return row->text(column + 1);
}

void CConditionGrid::SetBold(QTreeWidgetItem* row, bool bold) {
    if (!row)
        return;
    for (int c = 0; c < columnCount(); ++c) {
        // Each column gets the grid's own font with only the weight changed, so the step column is
        // bolded too.
        QFont f = font();
        f.setBold(bold);
        row->setFont(c, f);
    }
}

void CConditionGrid::SetRecord(QTreeWidgetItem* row, std::shared_ptr<void> record) {
    // Only rows made by InsertRow are GridRows. Other items ignore the record here, and recordOf
    // returns null for them. record<T> casts without checking, so T must be the type that was
    // stored.
    if (auto* r = dynamic_cast<GridRow*>(row))
        r->record = std::move(record);
}

void* CConditionGrid::recordOf(const QTreeWidgetItem* row) const {
    const auto* r = dynamic_cast<const GridRow*>(row);
    return r ? r->record.get() : nullptr;
}

void CConditionGrid::MoveRow(QTreeWidgetItem* row, QTreeWidgetItem* parent, QTreeWidgetItem* after) {
    // Refuses to put a row under itself or any of its own members, because that would cut the
    // subtree out of the tree.
    if (!row || row == parent)
        return;
    for (QTreeWidgetItem* p = parent; p; p = p->parent())
        if (p == row)
            return; // never under itself
    // Taking an item out of the tree and putting it back does not keep its expanded state, so the
    // state is saved here and restored after the insert.
    const bool wasExpanded = row->isExpanded();
    QTreeWidgetItem* oldParent = row->parent();
    QTreeWidgetItem* taken =
        oldParent ? oldParent->takeChild(oldParent->indexOfChild(row)) : takeTopLevelItem(indexOfTopLevelItem(row));
    if (!taken)
        return;
    if (parent) {
        // Unlike InsertRow, an unusable `after` places the row first.
        const int at = after && after->parent() == parent ? parent->indexOfChild(after) + 1 : 0;
        parent->insertChild(at, taken);
    } else {
        const int at = after && !after->parent() ? indexOfTopLevelItem(after) + 1 : 0;
        insertTopLevelItem(at, taken);
    }
    taken->setExpanded(wasExpanded);
}

void CConditionGrid::DeleteRow(QTreeWidgetItem* row) {
    delete row; // its members and records go with it
}

void CConditionGrid::DeleteAllRows() {
    setUpdatesEnabled(false);
    // Updates are paused so that clearing many rows does not repaint for each one.
    clear();
    setUpdatesEnabled(true);
}

std::vector<std::pair<QTreeWidgetItem*, int>> CConditionGrid::rowsInOrder() const {
    std::vector<std::pair<QTreeWidgetItem*, int>> rows;
    // A std::function lets the lambda call itself. The walk is depth-first and lists each row
    // before its members.
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* row, int depth) {
        rows.emplace_back(row, depth);
        for (int i = 0; i < row->childCount(); ++i)
            walk(row->child(i), depth + 1);
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i), 0);
    return rows;
}

QString CConditionGrid::shortenText(const QString& text, int width, const QFontMetrics& metrics) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString shortened = text;
    // If even one character is too wide, the result is "..." alone.
    while (!shortened.isEmpty() && metrics.horizontalAdvance(shortened) > width - Margin)
        shortened.chop(1);
    return shortened + QStringLiteral("...");
}

int CConditionGrid::StepCounter() const {
    const int height = viewport()->height();
    // Before layout, or while hidden, every top-level row counts. Example: 5 rows give 6.
    if (!isVisible() || height <= 0)
        return topLevelItemCount() + 1;
    // Top-level rows are drawn in order: the steps drawn end with the last one that starts above
    // the list's bottom edge.
    int steps = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Rows scrolled above the top have negative tops and still count; only rows starting at or
        // below the bottom edge stop the count.
        if (visualItemRect(topLevelItem(i)).top() >= height)
            break;
        ++steps;
    }
    return steps + 1;
}

void CConditionGrid::renumber() {
    // Guards against re-entry while the step texts are being rewritten.
    if (m_renumbering)
        return;
    m_renumbering = true;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        row->setText(StepColumn, QString::number(i + 1));
        for (int c = 0; c < row->childCount(); ++c)
            row->child(c)->setText(StepColumn, QString());
    }
    m_renumbering = false;
}

bool CConditionGrid::dropAllowed(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const {
    if (!dragged || !target || dragged == target)
        return false;
    for (QTreeWidgetItem* p = target->parent(); p; p = p->parent())
        if (p == dragged)
            return false; // onto one of its own members
    // A group goes only to the top level: groups hold one level of members.
    return !(target->parent() && dragged->childCount() > 0);
}

void CConditionGrid::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event);
    // The base class runs first and sets its own accept state. Drags from other widgets, and
    // disallowed targets, are then refused. The dragged row is the current item, which the press
    // made current.
    if (event->source() != this || !dropAllowed(currentItem(), itemAt(event->position().toPoint())))
        event->ignore();
}

void CConditionGrid::dropEvent(QDropEvent* event) {
    // The move is made here by the grid's own rules, never by the view's default.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() == this)
        DropRow(currentItem(), itemAt(event->position().toPoint()));
}

bool CConditionGrid::DropRow(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (!dropAllowed(dragged, target))
        return false;
    // Emitted before any change, so listeners still see the old structure.
    Q_EMIT rowAboutToMove(dragged);
    QTreeWidgetItem* oldParent = dragged->parent();
    if (QTreeWidgetItem* group = target->parent()) {
        // Into the member's group, placed by its text among the group's rows.
        QTreeWidgetItem* after = nullptr;
        const QString text = dragged->text(1);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* member = group->child(i);
            // Places the row after the last other member whose text is less than or equal to its
            // own, ignoring case. Example: members "A" and "C" and a dragged "b" give a place
            // after "A"; with no such member, after is null and MoveRow puts the row first.
            if (member != dragged && QString::compare(member->text(1), text, Qt::CaseInsensitive) <= 0)
                after = member;
        }
        MoveRow(dragged, group, after);
    } else {
        MoveRow(dragged, nullptr, target);
    }
    if (oldParent && oldParent != dragged->parent() && oldParent->childCount() == 0) {
        // A member dropped onto its own top-level group moves out beside it. If that leaves the
        // group empty, the group is deleted, and target is cleared so it is not used afterwards.
        if (oldParent == target)
            target = nullptr;
        delete oldParent; // a group left without members
    }
    setCurrentItem(dragged);
    if (target)
        target->setExpanded(true);
    Q_EMIT rowClicked(dragged);
    Q_EMIT rowMoved(dragged);
    return true;
}

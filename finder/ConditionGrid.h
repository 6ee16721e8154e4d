#pragma once
#include <QTreeWidget>

#include <memory>

class QFontMetrics;

namespace corvanta {
class ImageList;
}

// The condition grid: a tree whose rows also have columns. Each top-level row is one step of a
// sequence and shows its step number in the first column; rows under a top-level row are its
// members. Rows can be dragged: onto a member row a row joins that member's group (placed by its
// text among the group's rows), onto a top-level row it becomes a top-level row after it; a group
// left without members goes. Each row carries its caller's record, which the grid keeps alive with
// the row and never looks into.
//
// Columns are numbered as the caller sees them: column 0 is a row's text (drawn with the tree's
// lines and the row's image), columns 1.. the further texts; the step numbers stand before them.
class CConditionGrid : public QTreeWidget {
    Q_OBJECT
public:
    explicit CConditionGrid(QWidget* parent = nullptr);
    ~CConditionGrid() override;

    // The step-number column's title and width.
    void SetStepColumn(const QString& title, int width);
    // A column: alignment 0 left, 1 right, 2 centre.
    void InsertColumn(int column, const QString& title, int alignment, int width);
    int columnCountShown() const { return columnCount() - 1; }
    // Row images by index (not owned; kept alive by the caller).
    void SetImageList(const corvanta::ImageList* images);

    // A new row with its text and image, under `parent` (null: the top level) after `after` (null:
    // as the last row there); drawn bold.
    QTreeWidgetItem* InsertRow(const QString& text, int image, QTreeWidgetItem* parent, QTreeWidgetItem* after);
    void SetRowImage(QTreeWidgetItem* row, int image);
    void SetColumnText(QTreeWidgetItem* row, int column, const QString& text);
    QString GetColumnText(const QTreeWidgetItem* row, int column) const; // empty beyond the columns
    void SetBold(QTreeWidgetItem* row, bool bold);

    // The caller's record of a row.
    void SetRecord(QTreeWidgetItem* row, std::shared_ptr<void> record);
    template <class T> T* record(const QTreeWidgetItem* row) const { return static_cast<T*>(recordOf(row)); }

    // Moves a row with its members under `parent` (null: the top level) after `after` (null: first).
    void MoveRow(QTreeWidgetItem* row, QTreeWidgetItem* parent, QTreeWidgetItem* after);
    void DeleteRow(QTreeWidgetItem* row);
    // What dropping a dragged row on a target row does; false when nothing happens (no target,
    // the row itself, one of its own members, or a group onto a member).
    bool DropRow(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    void DeleteAllRows();

    // The rows in tree order (a row, then its members) with their depth.
    std::vector<std::pair<QTreeWidgetItem*, int>> rowsInOrder() const;

    // The number after the last step drawn: loops may go back to the steps below it, so a step
    // scrolled out below the list is not offered (counted over all rows while the grid was never
    // laid out on screen).
    int StepCounter() const;

    // A text that does not fit `width` pixels, shortened one character at a time until it fits
    // within width - 8 pixels, with "..." after it.
    static QString shortenText(const QString& text, int width, const QFontMetrics& metrics);

Q_SIGNALS:
    // A row was pressed or became the current row (also after a drag).
    void rowClicked(QTreeWidgetItem* row);
    void rowDoubleClicked(QTreeWidgetItem* row);
    // A drag is about to move a row (the rows still stand as they were).
    void rowAboutToMove(QTreeWidgetItem* row);
    // A drag moved a row.
    void rowMoved(QTreeWidgetItem* row);

protected:
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    void* recordOf(const QTreeWidgetItem* row) const;
    void renumber();
    bool dropAllowed(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const;

    const corvanta::ImageList* m_images = nullptr;
    bool m_renumbering = false;
};

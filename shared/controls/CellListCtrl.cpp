/*
 * Gives a table widget a row record per row, owned by the widget and kept in a vector whose index
 * equals the row. InsertRecordRow and DeleteRecordRow change the table and the vector together.
 * The record holds per-column copies of text, colours and kind, filled from the defaults set by
 * SetDefaultCellStyle. The cell queries read the record (kind) or the table (rectangle, text), and
 * SetItemText writes both.
 */
#include "controls/CellListCtrl.h"

#include <algorithm>

CellRowRecord::~CellRowRecord() = default;

CCellListCtrl::CCellListCtrl(QWidget* parent) : QTableWidget(parent) {}

CCellListCtrl::~CCellListCtrl() = default;

void CCellListCtrl::SetDefaultCellStyle(corvanta::COLORREF text, corvanta::COLORREF back, int kind) {
    m_textColor = text;
    m_backColor = back;
    m_defaultKind = kind;
}

int CCellListCtrl::InsertRecordRow(int index, std::unique_ptr<CellRowRecord> record, const QString& first,
                                   const QString& other) {
    // Example: index -3 inserts at 0, and an index past the end appends.
    index = std::clamp(index, 0, rowCount());
    const int columns = columnCount();
    // A null record is replaced by a plain base record, so every row has one.
    if (!record)
        record = std::make_unique<CellRowRecord>();
    // These assignments overwrite whatever the caller put in the record's vectors. Their size is
    // the column count at insertion time, so GetCellType gives -1 for columns added later.
    record->Texts.assign(static_cast<std::size_t>(columns), other);
    if (columns > 0)
        record->Texts[0] = first;
    record->TextColors.assign(static_cast<std::size_t>(columns), m_textColor);
    record->BackColors.assign(static_cast<std::size_t>(columns), m_backColor);
    record->Kinds.assign(static_cast<std::size_t>(columns), m_defaultKind);
    insertRow(index);
    for (int column = 0; column < columns; ++column)
        setItem(index, column, new QTableWidgetItem(column == 0 ? first : other));
    // Inserting at the same index as the table row keeps record i paired with row i.
    m_records.insert(m_records.begin() + index, std::move(record));
    return index;
}

void CCellListCtrl::DeleteRecordRow(int row) {
    if (row < 0 || row >= rowCount() || row >= static_cast<int>(m_records.size()))
        return;
    // Erasing the unique_ptr deletes the record through its virtual destructor, so derived records
    // are freed in full.
    m_records.erase(m_records.begin() + row);
    removeRow(row);
}

void CCellListCtrl::DeleteAllRecordRows() {
    m_records.clear();
    setRowCount(0);
}

CellRowRecord* CCellListCtrl::GetRowRecord(int row) const {
    if (row < 0 || row >= static_cast<int>(m_records.size()))
        return nullptr;
    return m_records[static_cast<std::size_t>(row)].get();
}

// The area argument is ignored: every part gives the whole cell.
bool CCellListCtrl::GetCellRect(int row, int column, int, QRect* rect) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount() || rect == nullptr)
        return false;
    QRect r(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column), rowHeight(row));
    // Column 0 ends where column 1 begins, whatever its own width says.
    if (column == 0 && columnCount() >= 2)
        r.setRight(columnViewportPosition(1) - 1);
    *rect = r;
    return true;
}

int CCellListCtrl::GetCellType(int row, int column) const {
    const CellRowRecord* record = GetRowRecord(row);
    if (record == nullptr || column < 0 || column >= static_cast<int>(record->Kinds.size()))
        return -1;
    return record->Kinds[static_cast<std::size_t>(column)];
}

void CCellListCtrl::InvalidateCell(int row, int column) {
    if (row < 0 || row >= rowCount())
        return;
    QRect r;
    if (column < 0) {
        // Column -1 takes the full viewport width at the row's height.
        r = QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    } else if (!GetCellRect(row, column, LVIR_BOUNDS, &r)) {
        return;
    }
    // repaint paints at once instead of scheduling an update.
    viewport()->repaint(r);
}

bool CCellListCtrl::SetItemText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        // A cell without an item gets one, so text can be set on any cell in range.
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setText(text);
    if (CellRowRecord* record = GetRowRecord(row)) {
        // Only the text copy grows for columns added after insertion, with empty strings in
        // between; colours and kinds keep their old length.
        if (column >= static_cast<int>(record->Texts.size()))
            record->Texts.resize(static_cast<std::size_t>(column) + 1);
        record->Texts[static_cast<std::size_t>(column)] = text;
    }
    return true;
}

QString CCellListCtrl::GetItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    // item() gives null out of range, which yields an empty string.
    return cell != nullptr ? cell->text() : QString();
}

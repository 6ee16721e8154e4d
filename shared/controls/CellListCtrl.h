#pragma once
#include "text/ColorRef.h"

#include <QString>
#include <QTableWidget>

#include <memory>
#include <vector>

// What a grid row keeps of its own beside the list's cells: a private copy of every cell's text,
// each cell's text and background colour, and each cell's kind (how the grid's owner draws and
// edits it). Grids hang a record of their own, derived from this one, on every row.
struct CellRowRecord {
    virtual ~CellRowRecord();
    std::vector<QString> Texts;
    std::vector<corvanta::COLORREF> TextColors;
    std::vector<corvanta::COLORREF> BackColors;
    std::vector<int> Kinds;
};

// The cell operations that the editable grids share (the property grid of the settings editor,
// the probe pages' channel list): a list of rows and columns in which every row carries a record,
// with the cell's rectangle, its kind, a repaint of one cell and the cell text kept both in the
// list and in the record.
//
// Rows with records are added and removed only through InsertRecordRow and DeleteRecordRow(s),
// which keep the records in step with the rows; the records are freed with their rows and with the
// control.
class CCellListCtrl : public QTableWidget {
    Q_OBJECT
public:
    // The parts of a cell GetCellRect can give; every part is the whole cell here.
    static constexpr int LVIR_BOUNDS = 0;
    static constexpr int LVIR_ICON = 1;
    static constexpr int LVIR_LABEL = 2;

    explicit CCellListCtrl(QWidget* parent = nullptr);
    ~CCellListCtrl() override;

    int GetColumnCount() const { return columnCount(); }
    int GetRowCount() const { return rowCount(); }

    // The colours and kind a new record gives its cells.
    void SetDefaultCellStyle(corvanta::COLORREF text, corvanta::COLORREF back, int kind);
    corvanta::COLORREF GetDefaultTextColor() const { return m_textColor; }
    corvanta::COLORREF GetDefaultBackColor() const { return m_backColor; }
    int GetDefaultKind() const { return m_defaultKind; }

    // Inserts a row at index (limited to 0..row count) with the record, which gets one text copy,
    // colour pair and kind per column: the first text in column 0, the other text everywhere else,
    // the default colours and kind. Returns the row's index.
    int InsertRecordRow(int index, std::unique_ptr<CellRowRecord> record, const QString& first, const QString& other);
    // Frees the row's record and deletes the row; nothing for a row out of range.
    void DeleteRecordRow(int row);
    void DeleteAllRecordRows();
    // The row's record; null for a row out of range.
    CellRowRecord* GetRowRecord(int row) const;

    // The cell's rectangle in the list's (viewport) coordinates: column 0 ends where column 1
    // begins. False (rect unchanged) for a row or column out of range.
    bool GetCellRect(int row, int column, int area, QRect* rect) const;
    // The cell's kind from the row's record; -1 for a row or column out of range.
    int GetCellType(int row, int column) const;
    // Repaints one cell, or the whole row for column -1, at once.
    void InvalidateCell(int row, int column);
    // Sets the cell's text in the list and its copy in the record. False for a row or column out
    // of range.
    bool SetItemText(int row, int column, const QString& text);
    // The cell's text ("" out of range).
    QString GetItemText(int row, int column) const;

private:
    std::vector<std::unique_ptr<CellRowRecord>> m_records;
    corvanta::COLORREF m_textColor = 0;
    corvanta::COLORREF m_backColor = 0xFFFFFF;
    int m_defaultKind = 0;
};

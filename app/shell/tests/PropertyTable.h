/*
 * PropertyTable implements the PropertyCells interface over a vector of rows, each holding one
 * text and one cell state per column, plus an optional value list and dependent list for the whole
 * row. Reads of a cell out of range give an empty string or nullopt; writes out of range are
 * dropped, and setCellText reports that by returning false. Rows are added only through appendRow,
 * which sizes each row to the column count fixed at construction.
 */
#pragma once
// A property grid without a window: rows of cells in plain vectors, for the grid's rules and the
// settings texts tested headless.
#include "shell/PropertyCells.h"

#include <optional>
#include <string>
#include <vector>

class PropertyTable : public corvanta::shell::PropertyCells {
public:
    // The column count defaults to three and never changes afterwards, so every row's texts and
    // cells have this many entries.
    explicit PropertyTable(int columns = 3) : m_columns(columns) {}

    int columnCount() const override { return m_columns; }
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string cellText(int row, int column) const override {
        return inRange(row, column) ? m_rows[row].texts[column] : std::string();
    }
    bool setCellText(int row, int column, const std::string& text) override {
        if (!inRange(row, column))
            return false;
        m_rows[row].texts[column] = text;
        return true;
    }
    std::optional<corvanta::shell::PropertyCellState> cellState(int row, int column) const override {
        if (!inRange(row, column))
            return std::nullopt;
        return m_rows[row].cells[column];
    }
    void storeCellState(int row, int column, const corvanta::shell::PropertyCellState& state) override {
        if (inRange(row, column))
            m_rows[row].cells[column] = state;
    }
    // Texts past the column count are ignored and missing ones stay empty: with three columns,
    // {"Name"} gives {"Name", "", ""}. Every cell starts as black text on white, and the new row's
    // index is returned.
    int appendRow(const std::vector<std::string>& texts) override {
        Row row;
        row.texts.assign(m_columns, std::string());
        for (std::size_t i = 0; i < texts.size() && i < row.texts.size(); ++i)
            row.texts[i] = texts[i];
        corvanta::shell::PropertyCellState fresh;
        fresh.textColor = defaultTextColor();
        fresh.backColor = defaultBackColor();
        row.cells.assign(m_columns, fresh);
        m_rows.push_back(std::move(row));
        return rowCount() - 1;
    }
    std::optional<std::string> valueList(int row) const override {
        // Only the row is checked here, since the list belongs to the whole row; a row given no
        // list yields nullopt.
        return row >= 0 && row < rowCount() ? m_rows[row].values : std::nullopt;
    }
    void setValueList(int row, const std::string& list) override {
        if (row >= 0 && row < rowCount())
            m_rows[row].values = list;
    }
    std::optional<std::string> dependentList(int row) const override {
        return row >= 0 && row < rowCount() ? m_rows[row].dependents : std::nullopt;
    }
    void setDependentList(int row, const std::string& list) override {
        if (row >= 0 && row < rowCount())
            m_rows[row].dependents = list;
    }
    corvanta::COLORREF defaultTextColor() const override { return 0x000000; }
    corvanta::COLORREF defaultBackColor() const override { return 0xFFFFFF; }

private:
    struct Row {
        std::vector<std::string> texts;
        std::vector<corvanta::shell::PropertyCellState> cells;
        std::optional<std::string> values;
        std::optional<std::string> dependents;
    };
    int m_columns;
    std::vector<Row> m_rows;
};

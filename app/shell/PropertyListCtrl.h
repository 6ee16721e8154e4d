#pragma once
#include "controls/CellListCtrl.h"
#include "controls/ImageComboBox.h"
#include "shell/PropertyCells.h"
#include "shell/PropertyListEdit.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CPropertyListHeader;
class CViewSettings;
struct SignalLabel;

namespace corvanta {
class ImageList;
}

// What a property row keeps beside the shared cell record: per cell the marks "Change" (changed),
// "Different" (different), editable (enabled) and refused-at-the-last-check (recheck), and the
// row's choice list and dependent row names, made when first set.
struct PropertyRowRecord : CellRowRecord {
    std::vector<char> Changed;
    std::vector<char> Different;
    std::vector<char> Enabled;
    std::vector<char> Recheck;
    std::optional<QString> ValueList;
    std::optional<QString> DependentList;
};

// The program's property grid: rows of properties whose cells each carry their own colours, an
// editor kind and the marks the user sees. A cell's editor opens in place when the owner asks
// (StartCellEdit, from its click handler): an edit box, a drop-down list (texts, line widths,
// images, time units, the logic signals of every device), the colour dialog or the font dialog.
// When an editor ends with a new value the grid tells its owner with WMU_INPLACE_EDIT_END (row,
// column), posted.
//
// The rules on rows and cells (merging several devices' texts, ends of edits) are
// corvanta::shell::PropertyCells, reached through cells(); this class keeps the cells in its row
// records, draws them and runs the editors.
class CPropertyListCtrl : public CCellListCtrl {
    Q_OBJECT
public:
    static constexpr corvanta::COLORREF DisabledTextColor = 0x808080;
    // A logic signal that kind 9 cells offer: its name and its label.
    struct SignalEntry {
        QString name;
        SignalLabel* label = nullptr;
    };
    using SignalSource = std::function<std::vector<SignalEntry>()>;

    explicit CPropertyListCtrl(QWidget* parent = nullptr);
    ~CPropertyListCtrl() override;

    // ---- Building ---------------------------------------------------------------------------------
    // "name,width;name,width;...": one centred column per pair. False when there is no column.
    bool InsertColumns(const QString& text);
    // Appends a row with one text per column and a fresh record; its index.
    int InsertRow(const QStringList& texts);
    // Appends a row of the text's comma fields; -1 (no row) for a text without any field.
    int AddRowFromText(const QString& text);
    // Every attribute of one cell; a colour of PropertyCells::DefaultColor is the grid's default.
    void SetCellInfo(int row, int column, corvanta::COLORREF textColor, corvanta::COLORREF backColor, int kind,
                     bool changed, bool different, bool enabled, bool recheck);
    // Rows at least this high (the owner's small image list); the font and the images may ask more.
    void SetMinimumRowHeight(int pixels);
    // Widens every column whose texts (or caption) do not fit; never narrows one.
    void FitColumnsToTexts();

    // ---- Cells (neutral values out of range) ------------------------------------------------------
    corvanta::COLORREF GetCellColor(int row, int column, bool background) const;
    bool GetChanged(int row, int column) const;
    bool GetDifferent(int row, int column) const;
    bool GetEnabled(int row, int column) const;
    bool GetRecheck(int row, int column) const;
    bool SetChanged(int row, int column, bool on);
    bool SetDifferent(int row, int column, bool on);
    bool SetRecheck(int row, int column, bool on);
    QString GetValueList(int row) const;
    void SetValueList(int row, const QString& list);
    QString GetDependentList(int row) const;
    void SetDependentList(int row, const QString& list);

    // ---- Rows -------------------------------------------------------------------------------------
    int FindRow(const QString& name) const;
    // Deselects every row, then selects and focuses this one when it exists.
    void SelectRow(int row);
    int MergeRowText(bool update, const QString& text);
    void MarkColorDifferent(int row, int column, corvanta::COLORREF textColor, corvanta::COLORREF backColor, int kind);

    void SetModified(bool on) { m_modified = on; }
    bool GetModified() const { return m_modified; }
    // Images of kind 6 and kind 10 cells; the owner keeps them.
    void SetImageList1(const corvanta::ImageList* list);
    void SetImageList2(const corvanta::ImageList* list);
    const corvanta::ImageList* GetImageList1() const { return m_images1; }
    const corvanta::ImageList* GetImageList2() const { return m_images2; }
    // Where kind 9 lists take their signals (by default the device manager's devices) and whose
    // view font kind 7 cells edit.
    void SetSignalSource(SignalSource source) { m_signals = std::move(source); }
    void SetViewSettings(CViewSettings* settings) { m_viewSettings = settings; }
    // The window told of edits; the parent when none is set.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    QWidget* GetNotifyTarget() const;

    // The rows and cells with their rules.
    corvanta::shell::PropertyCells& cells();
    const corvanta::shell::PropertyCells& cells() const;

    // ---- Editing ----------------------------------------------------------------------------------
    // Opens the cell's editor (nothing while one is open, or for a cell without an editor).
    void StartCellEdit(int row, int column);
    // Ends an open in-place editor at once, as if it had lost the focus (the page is being left).
    void FinishEdit();
    // The editor window that is open, if any.
    CPropertyListEdit* GetInPlaceEdit() const { return m_edit.data(); }
    CImageComboBox* GetInPlaceList() const { return m_list.data(); }
    int GetEditingRow() const { return m_editRow; }
    int GetEditingColumn() const { return m_editColumn; }
    CPropertyListHeader* GetHeaderCtrl() const { return m_header; }

    // Draws one cell into rect.
    void DrawCell(QPainter& painter, const QRect& rect, int row, int column, bool rowSelected) const;

Q_SIGNALS:
    // A message posted to target: WMU_INPLACE_EDIT_END with the row and the column of the cell.
    void ownerMessage(QWidget* target, unsigned int message, quintptr wParam, qintptr lParam);
    // The left button was released over the rows (the list's click notification); viewport
    // coordinates. The owner decides whether an editor opens.
    void clickedAt(const QPoint& position);
    // Enter or F2 on the current row: the keyboard's way to ask for the row's editor.
    void editRequested(int row);

public Q_SLOTS:
    // An in-place editor ended: its text goes into the cell.
    void OnInplaceEditEnd();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Cells;
    friend class Cells;

    PropertyRowRecord* record(int row) const;
    void loadColors();
    void updateRowHeight();
    bool editorOpen() const { return m_edit || m_list; }
    void lockScrolling(bool locked);
    void openEdit(int row, int column, const QRect& rect);
    void openList(int row, int column, int kind, const QRect& rect);
    void openColorDialog(int row, int column);
    void openFontDialog(int row, int column);
    void postToOwner(int row, int column);

    std::unique_ptr<Cells> m_cells;
    CPropertyListHeader* m_header = nullptr;
    QPointer<CPropertyListEdit> m_edit;
    QPointer<CImageComboBox> m_list;
    QPointer<QWidget> m_owner;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_editKind = -1;
    bool m_modified = false;
    const corvanta::ImageList* m_images1 = nullptr;
    const corvanta::ImageList* m_images2 = nullptr;
    SignalSource m_signals;
    CViewSettings* m_viewSettings = nullptr;
    int m_minimumRowHeight = 15;
    corvanta::COLORREF m_selectedBackColor = 0;
    corvanta::COLORREF m_selectedTextColor = 0;
};

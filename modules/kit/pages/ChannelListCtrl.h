#pragma once
#include "controls/CellListCtrl.h"
#include "controls/ImageComboBox.h"
#include "kit/pages/ChannelListEdit.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

struct SignalLabel;
class CChannelHeaderCtrl;

namespace corvanta {
class ImageList;
class LanguageBundle;
} // namespace corvanta

// A row of the channel list as the list's users exchange it.
struct ChannelListRowInfo {
    QString Name;       // column 0
    int Kind = 0;       // 0 signal (or trigger input), 1 bus, 2 bit of a bus
    int Source = 0;     // 0 logic, 1 analog, 2 external trigger, 3 external clock
    int BusRow = -1;    // the row of the row's bus
    int BitIndex = -1;  // the bit the signal was made as
    int BitNumber = -1; // the bit it is now (the top bit with a channel is the most significant)
    int Channel = -1;   // logic channel, -1 none
    int State = 0;      // saved members only: the state of the member's channel cell at collapse
    int Expanded = 0;   // buses: 1 while the bit rows are shown
    SignalLabel* Signal = nullptr;
};

// The record every row of the channel list carries.
struct ChannelListRowRecord : CellRowRecord {
    int Kind = 0;
    int Source = 0;
    int BusRow = 0;
    int BitIndex = -1;
    int BitNumber = -1;
    int Channel = -1;
    int Expanded = 0;
    SignalLabel* Signal = nullptr;
    // A collapsed bus: its bit rows, taken out of the list.
    std::unique_ptr<std::vector<ChannelListRowInfo>> Saved;
};

// The editable grid of a probe page: one row per signal, bus, bit of a bus or trigger input of a
// device; column 0 the name, 1 the row's attribute, 2 its trigger condition (a bus: its pattern),
// then one column per logic channel, the highest channel first (column = last column - channel).
// The cell where a row meets its channel shows the channel's trigger state as a picture.
//
// Trigger states: 0 channel not used, 1 don't care, 2 and 3 the two levels, 4 rising, 5 falling,
// 6 either edge; a device stores state - 1 as its trigger code. Which level state 2 is follows the
// device's own code 1 (SetHighLevelState): the mixed-signal instrument's code 1 is a high level.
//
// The user assigns channels and trigger states by clicking cells (left: the next state; right: a
// drop-down or an edit box), types a bus pattern as a number in the value type (binary, hex,
// decimal or text) and folds buses. The control keeps bus membership, bit order, channel
// ownership and the rule of at most one edge trigger consistent. Keys: Space acts as a left click
// on the current cell, F2 (or the menu key) as a right click, the arrows move.
//
// Every change marks the control modified and posts listEditCommitted() (WMU_LIST_EDIT_COMMITTED)
// to the host. Questions and error texts (1217, 1219, 1220) come from the device's language
// bundle; the message boxes run through the pages' box runner (PageMessageBox.h).
class CChannelListCtrl : public CCellListCtrl {
    Q_OBJECT
public:
    enum RowKind : int { RowSignal = 0, RowBus = 1, RowBit = 2 };
    enum RowSource : int { SourceLogic = 0, SourceAnalog = 1, SourceExtTrigger = 2, SourceExtClock = 3 };
    enum CellKind : int { CellText = 0, CellState = 6, CellImage = 8, CellPattern = 9 };
    enum ValueType : int { ValueBinary = 0, ValueHex = 1, ValueDecimal = 2, ValueText = 3 };

    static constexpr int NameColumn = 0;
    static constexpr int AttributeColumn = 1;
    static constexpr int TriggerColumn = 2;
    static constexpr int FirstChannelColumn = 3;
    static constexpr int ChannelColumnWidth = 20;
    static constexpr int RowHeight = 22;
    static constexpr int StatePictureSize = 20;
    // String ids of the device's bundle: a pattern that is no number of the value type; the
    // channel is held by another bit of the bus (left click, right click).
    static constexpr unsigned int IdsInvalidPattern = 1217;
    static constexpr unsigned int IdsSameBitClick = 1219;
    static constexpr unsigned int IdsSameBitEdit = 1220;
    // The folding box and tree lines.
    static constexpr corvanta::COLORREF BoxLight = 0xC8C8C8;
    static constexpr corvanta::COLORREF BoxDark = 0x646464;

    explicit CChannelListCtrl(QWidget* parent = nullptr);
    ~CChannelListCtrl() override;

    // ---- Set-up (by the host) ----
    // Logic channels (18 for the mixed-signal instrument, 9 for the logic analyzer).
    void SetChannelCount(int channels);
    int GetChannelCount() const { return m_channelCount; }
    int LastChannelColumn() const { return FirstChannelColumn + m_channelCount - 1; }
    // Appends columns from "name,width;name,width;..."; false when an entry cannot be added.
    bool SetColumns(const QString& spec);
    bool AddColumn(const QString& name, int width);
    // The state pictures: image n is state n. Not owned.
    void SetImageList(const corvanta::ImageList* images);
    const corvanta::ImageList* GetImageList() const { return m_images; }
    // Whether a left click may give the row a channel (a device allows only some); all when unset.
    void SetChannelFilter(std::function<bool(int channel)> allowed);
    void SetLanguageBundle(std::shared_ptr<const corvanta::LanguageBundle> bundle);
    // The state that stands for a high level: 3 (the default) or 2.
    void SetHighLevelState(int state);
    int GetHighLevelState() const { return m_highState; }
    // Whether ResetTriggers also resets plain signal rows (the logic analyzer's list does not).
    void SetResetsPlainSignals(bool on) { m_resetsPlainSignals = on; }

    // ---- Rows ----
    int AddRow(const QString& first, const QString& other);
    int InsertRow(int index, const QString& first, const QString& other);
    void DeleteRow(int row);
    void DeleteAllRows();
    // -1 colours take the control's; a negative kind the default kind. Ignored out of range.
    void SetCellStyle(int row, int column, corvanta::COLORREF textColour, corvanta::COLORREF backColour, int kind);
    bool SetRowInfo(int row, const ChannelListRowInfo& info);
    bool GetRowInfo(int row, ChannelListRowInfo& info) const;
    // info with its state read from the row's cell on info's channel (0 when it cannot be read).
    void GetRowInfoWithCellState(int row, const ChannelListRowInfo& source, ChannelListRowInfo& target) const;
    bool SetRowSignal(int row, SignalLabel* signal);
    SignalLabel* GetRowSignal(int row) const;
    void SetRowStringList(int row, std::unique_ptr<std::vector<ChannelListRowInfo>> members);
    const std::vector<ChannelListRowInfo>* GetRowStringList(int row) const;
    const std::vector<QString>* GetRowTexts(int row) const;
    // The cell's text and its decimal value; "1", 1 and false for a cell that has none.
    bool GetCellValue(int row, int column, QString& text, int& number) const;
    static QString CellValueToText(int number) { return QString::number(number); }

    // ---- Channels and states ----
    static int ChannelToColumnFor(int channels, int channel) {
        return channel < 0 ? -1 : FirstChannelColumn + channels - 1 - channel;
    }
    int ChannelToColumn(int channel) const { return ChannelToColumnFor(m_channelCount, channel); }
    int ColumnToChannel(int column) const { return LastChannelColumn() - column; }
    // Code 0..5 gives state 1..6, any other code 0.
    static int TriggerTypeToCellState(int code) { return code >= 0 && code <= 5 ? code + 1 : 0; }
    // '#', 'x', the two level digits, 'R', 'L', 'M'; 0xFF for another state.
    char StateToPatternChar(int state) const;
    int PatternCharToState(char c) const;

    // Sets a channel cell with all its consequences: mirrored rows, the bus's pattern and bits,
    // the edge rule; marks the control modified.
    void SetChannelCell(int row, int column, const QString& text, int state, bool exclusive);
    // At most one channel carries an edge: every other edge becomes don't care.
    void ClearOtherEdgeTriggers(int row, int column);
    // Another bit row of the same bus on the column's channel, else -1.
    int FindSameBitRow(int row, int column) const;
    int GetBusBitCount(int busRow) const;
    void RenumberBusBits(int busRow);
    void UpdateBusPatternText(int busRow);
    void UpdateSavedBusPatternText(int busRow);
    // Collapses or expands a logic bus.
    void ToggleBusRow(int row);
    // Every trigger state of the active source back to don't care.
    void ResetTriggers();

    // ---- The user's actions (also what mouse and keys do) ----
    void ClickCell(int row, int column);
    void RightClickCell(int row, int column);
    // Opens the drop-down or edit box over a cell; false when one is open or the cell has none.
    bool OpenCellEditor(int row, int column);
    CChannelListEdit* CurrentEdit() const { return m_edit; }
    CImageComboBox* CurrentCombo() const { return m_combo; }
    int EditRow() const { return m_editRow; }
    int EditColumn() const { return m_editColumn; }

    // ---- State ----
    void SetValueType(int type);
    int GetValueType() const { return m_valueType; }
    void SetTriggerSource(int source) { m_triggerSource = source; }
    int GetTriggerSource() const { return m_triggerSource; }
    void SetTriggerActive(bool logic, bool analog, bool external);
    bool IsLogicTriggerActive() const { return m_logicActive; }
    bool IsAnalogTriggerActive() const { return m_analogActive; }
    bool IsExternalTriggerActive() const { return m_externalActive; }
    void SetExtClockInUse(bool on) { m_extClockInUse = on; }
    bool IsExtClockInUse() const { return m_extClockInUse; }
    // While set the control paints nothing (a bulk change runs).
    void SetUpdating(bool on);
    bool IsUpdating() const { return m_updating; }
    void SetModified();
    void ClearModified() { m_modified = false; }
    bool IsModified() const { return m_modified; }

    // Paints one cell (the item delegate's work).
    void DrawCell(QPainter& dc, const QRect& rect, int row, int column, bool selected) const;

Q_SIGNALS:
    // WMU_LIST_EDIT_COMMITTED, posted to the host.
    void listEditCommitted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ChannelListRowRecord* rec(int row) const;
    int stateAt(int row, int column) const;
    bool isLogicSignalOrBit(int row) const;
    bool isCollapsedLogicBus(int row) const;
    QString stateText(int state) const { return QString::number(state); }
    bool hitTest(const QPoint& point, int& row, int& column) const;
    // What both buttons do first: select the cell; the name column folds a bus, a pattern cell
    // opens its editor. True when the cell is a state cell for the caller to go on with.
    bool startClick(int row, int column);
    void moveChannel(int row, int fromColumn, int toColumn);
    void takeChannelFromSameBit(int row, int column, int other);
    void UpdateCell(int row, int column, const QString& text, int state);
    void UpdateSavedMembers(int busRow, int column, const QString& text, int state);
    void ApplyEditedCell(int row, int column);
    void shiftBusRows(int from, int delta, int pivot);
    void onEditorMessage(QWidget* target, unsigned int message, quintptr wParam, qintptr lParam);
    void endEdit(QObject* editor);
    void showEditError(unsigned int id);
    bool ask(unsigned int id);
    void loadColours(bool afterChange); // the desktop's colours (again after a theme change)

    int m_channelCount = 18;
    int m_editRow = -1;
    int m_editColumn = -1;
    bool m_updating = false;
    int m_valueType = ValueBinary;
    int m_triggerSource = 0;
    bool m_logicActive = true;
    bool m_analogActive = false;
    bool m_externalActive = false;
    bool m_extClockInUse = false;
    bool m_modified = false;
    int m_highState = 3;
    bool m_resetsPlainSignals = true;
    std::function<bool(int)> m_channelAllowed;
    std::shared_ptr<const corvanta::LanguageBundle> m_bundle;
    const corvanta::ImageList* m_images = nullptr;
    QPointer<CChannelListEdit> m_edit;
    QPointer<CImageComboBox> m_combo;
    CChannelHeaderCtrl* m_header = nullptr;
    corvanta::COLORREF m_textColour = 0;
    corvanta::COLORREF m_backColour = 0xFFFFFF;
    corvanta::COLORREF m_highlight = 0;
    corvanta::COLORREF m_highlightText = 0xFFFFFF;
};

/*
 * A table of logic, analog and external-trigger rows. Each row's record (kind, source, channel,
 * bus links, saved members) sits alongside the cell texts, and channel and trigger cells hold a
 * state number drawn as a picture. Clicks, keys and the in-place editors all lead into
 * SetChannelCell. It writes the row, its bus and folded-bus members, copies the state to other
 * rows on the same channel, clears edge states elsewhere and posts listEditCommitted. Folding a
 * bus moves its bit rows into the bus record's saved list, and unfolding reinserts them.
 * shiftBusRows keeps the BusRow links right across both, and SetUpdating holds off painting during
 * these multi-step changes.
 */
#include "kit/pages/ChannelListCtrl.h"

#include "controls/ImageComboBox.h"
#include "controls/ImageList.h"
#include "controls/SystemColors.h"
#include "kit/pages/ChannelHeaderCtrl.h"
#include "kit/pages/ChannelListEdit.h"
#include "kit/pages/PageMessageBox.h"
#include "messages/Messages.h"
#include "text/ColorRefQt.h"
#include "text/PatternText.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using corvanta::COLORREF;
using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

namespace {

// Cells are painted by the list itself.
class ChannelCellDelegate : public QStyledItemDelegate {
public:
    // Drawing is left to DrawCell. The delegate adds only the dotted focus frame, shown while the
    // list itself has focus.
    explicit ChannelCellDelegate(CChannelListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_list->DrawCell(*painter, option.rect, index.row(), index.column(),
                         (option.state & QStyle::State_Selected) != 0);
        if ((option.state & QStyle::State_HasFocus) && m_list->hasFocus()) {
            painter->save();
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }
    // No Qt editor is created, because editing goes through the list's own OpenCellEditor.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    CChannelListCtrl* m_list;
};

// States 4 to 6, written R, L and M in patterns, are the edge states. ClearOtherEdgeTriggers keeps
// them to one column.
bool isEdge(int state) {
    return state >= 4 && state <= 6;
}

// A decimal cell text (digits only) as its number.
bool readNumber(const QString& text, int& number) {
    // At most nine digits, so the value stays below 10^9 and fits an int. Signs, spaces and empty
    // text are rejected: "42" gives 42, while "-1" fails.
    if (text.isEmpty() || text.size() > 9)
        return false;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    number = value;
    return true;
}

} // namespace

CChannelListCtrl::CChannelListCtrl(QWidget* parent) : CCellListCtrl(parent) {
    m_header = new CChannelHeaderCtrl(this);
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    // The delegate routes the painting of every cell back to DrawCell.
    setItemDelegate(new ChannelCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    // Loads the default colours that AddColumn and SetCellStyle fall back on.
    loadColours(false);
}

CChannelListCtrl::~CChannelListCtrl() = default;

void CChannelListCtrl::loadColours(bool) {
    m_textColour = systemColor(SystemColor::WindowText);
    m_backColour = systemColor(SystemColor::Window);
    m_highlight = systemColor(SystemColor::Highlight);
    m_highlightText = systemColor(SystemColor::HighlightText);
    // Cells added later start in these colours, as text cells.
    SetDefaultCellStyle(m_textColour, m_backColour, CellText);
}

void CChannelListCtrl::changeEvent(QEvent* event) {
    CCellListCtrl::changeEvent(event);
    // The system colours are re-read when the palette or style changes. Colours already stored per
    // cell are kept.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        loadColours(true);
}

// ---- Set-up --------------------------------------------------------------------------------------

void CChannelListCtrl::SetChannelCount(int channels) {
    m_channelCount = std::max(1, channels);
}

bool CChannelListCtrl::AddColumn(const QString& name, int width) {
    const int column = columnCount();
    setColumnCount(column + 1);
    // If the table did not grow, nothing else is added.
    if (columnCount() != column + 1)
        return false;
    setHorizontalHeaderItem(column, new QTableWidgetItem(name));
    setColumnWidth(column, std::max(0, width));
    // Every existing row's per-column vectors grow too, so SetCellStyle and DrawCell find the new
    // column's index in range.
    for (int row = 0; row < rowCount(); ++row) {
        if (CellRowRecord* record = GetRowRecord(row)) {
            record->Texts.emplace_back();
            record->TextColors.push_back(m_textColour);
            record->BackColors.push_back(m_backColour);
            record->Kinds.push_back(CellText);
        }
    }
    return true;
}

bool CChannelListCtrl::SetColumns(const QString& spec) {
    // Entries are name,width pairs separated by semicolons, so "Name,80;Attr,60" adds two columns.
    // A missing or non-numeric width gives 0. The first column that cannot be added stops the run,
    // and the columns before it are kept.
    for (const QString& entry : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype comma = entry.indexOf(QLatin1Char(','));
        const QString name = comma < 0 ? entry : entry.left(comma);
        int width = 0;
        if (comma >= 0 && !readNumber(entry.mid(comma + 1).trimmed(), width))
            width = 0;
        if (!AddColumn(name, width))
            return false;
    }
    return true;
}

void CChannelListCtrl::SetImageList(const corvanta::ImageList* images) {
    m_images = images;
    viewport()->update();
}

void CChannelListCtrl::SetChannelFilter(std::function<bool(int)> allowed) {
    m_channelAllowed = std::move(allowed);
}

void CChannelListCtrl::SetLanguageBundle(std::shared_ptr<const corvanta::LanguageBundle> bundle) {
    m_bundle = std::move(bundle);
}

void CChannelListCtrl::SetHighLevelState(int state) {
    // Any value other than 2 becomes 3. This choice swaps which of states 2 and 3 is written "1"
    // in patterns.
    m_highState = state == 2 ? 2 : 3;
    viewport()->update();
}

void CChannelListCtrl::SetValueType(int type) {
    m_valueType = type;
    viewport()->update();
}

void CChannelListCtrl::SetTriggerActive(bool logic, bool analog, bool external) {
    m_logicActive = logic;
    m_analogActive = analog;
    m_externalActive = external;
    viewport()->update();
}

void CChannelListCtrl::SetUpdating(bool on) {
    // A flag, not a count: a fill that gave up leaves it set, and the next fill that succeeds clears
    // it and paints the list again.
    m_updating = on;
    if (!on)
        viewport()->update();
}

void CChannelListCtrl::SetModified() {
    m_modified = true;
    // Posted: the host handles it after the change that caused it.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT listEditCommitted(); }, Qt::QueuedConnection);
}

// ---- Rows ----------------------------------------------------------------------------------------

ChannelListRowRecord* CChannelListCtrl::rec(int row) const {
    return static_cast<ChannelListRowRecord*>(GetRowRecord(row));
}

int CChannelListCtrl::AddRow(const QString& first, const QString& other) {
    return InsertRow(rowCount(), first, other);
}

int CChannelListCtrl::InsertRow(int index, const QString& first, const QString& other) {
    return InsertRecordRow(index, std::make_unique<ChannelListRowRecord>(), first, other);
}

void CChannelListCtrl::DeleteRow(int row) {
    DeleteRecordRow(row);
}

void CChannelListCtrl::DeleteAllRows() {
    DeleteAllRecordRows();
}

void CChannelListCtrl::SetCellStyle(int row, int column, COLORREF textColour, COLORREF backColour, int kind) {
    // A colour of -1 picks the list's default colour, and a negative kind picks the default kind.
    // Cells out of range are ignored.
    ChannelListRowRecord* r = rec(row);
    if (r == nullptr || column < 0 || column >= static_cast<int>(r->Kinds.size()))
        return;
    const auto c = static_cast<std::size_t>(column);
    r->TextColors[c] = textColour == static_cast<COLORREF>(-1) ? m_textColour : textColour;
    r->BackColors[c] = backColour == static_cast<COLORREF>(-1) ? m_backColour : backColour;
    r->Kinds[c] = kind < 0 ? GetDefaultKind() : kind;
    // While updating, the final SetUpdating(false) repaints the list instead.
    if (!IsUpdating())
        InvalidateCell(row, column);
}

bool CChannelListCtrl::SetRowInfo(int row, const ChannelListRowInfo& info) {
    ChannelListRowRecord* r = rec(row);
    if (r == nullptr)
        return false;
    // Name, Signal and State are not taken: the name is the row's text, the signal is set through
    // SetRowSignal, and the state lives in the cells.
    r->Kind = info.Kind;
    r->Source = info.Source;
    r->BusRow = info.BusRow;
    r->BitIndex = info.BitIndex;
    r->BitNumber = info.BitNumber;
    r->Channel = info.Channel;
    r->Expanded = info.Expanded;
    return true;
}

bool CChannelListCtrl::GetRowInfo(int row, ChannelListRowInfo& info) const {
    const ChannelListRowRecord* r = rec(row);
    if (r == nullptr)
        return false;
    info.Name = GetItemText(row, NameColumn);
    info.Kind = r->Kind;
    info.Source = r->Source;
    info.BusRow = r->BusRow;
    info.BitIndex = r->BitIndex;
    info.BitNumber = r->BitNumber;
    info.Channel = r->Channel;
    info.Expanded = r->Expanded;
    info.Signal = r->Signal;
    // State is left at 0 here; GetRowInfoWithCellState fills it from the row's channel cell.
    info.State = 0;
    return true;
}

void CChannelListCtrl::GetRowInfoWithCellState(int row, const ChannelListRowInfo& source,
                                               ChannelListRowInfo& target) const {
    target = source;
    // stateAt gives −1 for a missing or non-numeric cell, which is stored as state 0.
    const int state = stateAt(row, ChannelToColumn(source.Channel));
    target.State = state < 0 ? 0 : state;
}

bool CChannelListCtrl::SetRowSignal(int row, SignalLabel* signal) {
    ChannelListRowRecord* r = rec(row);
    if (r == nullptr)
        return false;
    r->Signal = signal;
    return true;
}

SignalLabel* CChannelListCtrl::GetRowSignal(int row) const {
    const ChannelListRowRecord* r = rec(row);
    return r != nullptr ? r->Signal : nullptr;
}

void CChannelListCtrl::SetRowStringList(int row, std::unique_ptr<std::vector<ChannelListRowInfo>> members) {
    // The record takes ownership, and a null pointer clears the saved list.
    if (ChannelListRowRecord* r = rec(row))
        r->Saved = std::move(members);
}

const std::vector<ChannelListRowInfo>* CChannelListCtrl::GetRowStringList(int row) const {
    const ChannelListRowRecord* r = rec(row);
    return r != nullptr ? r->Saved.get() : nullptr;
}

const std::vector<QString>* CChannelListCtrl::GetRowTexts(int row) const {
    const ChannelListRowRecord* r = rec(row);
    return r != nullptr ? &r->Texts : nullptr;
}

bool CChannelListCtrl::GetCellValue(int row, int column, QString& text, int& number) const {
    if (rec(row) != nullptr && column >= 0 && column < columnCount()) {
        const QString t = GetItemText(row, column);
        int n = 0;
        if (readNumber(t, n)) {
            text = t;
            number = n;
            return true;
        }
    }
    // Without a number the result is "1" and 1 together with false, so callers still get a usable
    // value.
    text = QStringLiteral("1");
    number = 1;
    return false;
}

int CChannelListCtrl::stateAt(int row, int column) const {
    // −1 marks a missing row, an out-of-range column, or a cell that is not a plain number.
    if (rec(row) == nullptr || column < 0 || column >= columnCount())
        return -1;
    int n = 0;
    return readNumber(GetItemText(row, column), n) ? n : -1;
}

bool CChannelListCtrl::isLogicSignalOrBit(int row) const {
    const ChannelListRowRecord* r = rec(row);
    return r != nullptr && r->Source == SourceLogic && (r->Kind == RowSignal || r->Kind == RowBit);
}

bool CChannelListCtrl::isCollapsedLogicBus(int row) const {
    const ChannelListRowRecord* r = rec(row);
    return r != nullptr && r->Source == SourceLogic && r->Kind == RowBus && !r->Expanded;
}

// ---- States --------------------------------------------------------------------------------------

char CChannelListCtrl::StateToPatternChar(int state) const {
    // Pattern letters: 0 → "#", 1 → "x", and 4/5/6 → R/L/M. States 2 and 3 read "1" and "0" when
    // the high state is 2, and swap when it is 3.
    switch (state) {
    case 0:
        return '#';
    case 1:
        return 'x';
    case 2:
        return m_highState == 2 ? '1' : '0';
    case 3:
        return m_highState == 2 ? '0' : '1';
    case 4:
        return 'R';
    case 5:
        return 'L';
    case 6:
        return 'M';
    default:
        return static_cast<char>(0xFF);
    }
}

int CChannelListCtrl::PatternCharToState(char c) const {
    // The inverse of StateToPatternChar, except that "#" and any unknown letter give 0. With high
    // state 3, "1" gives 3 and "0" gives 2.
    switch (c) {
    case 'x':
        return 1;
    case '1':
        return m_highState;
    case '0':
        return m_highState == 2 ? 3 : 2;
    case 'R':
        return 4;
    case 'L':
        return 5;
    case 'M':
        return 6;
    default:
        return 0;
    }
}

// ---- Channel cells -------------------------------------------------------------------------------

void CChannelListCtrl::UpdateCell(int row, int column, const QString& text, int state) {
    ChannelListRowRecord* r = rec(row);
    if (r == nullptr)
        return;
    // The trigger column shows the state of the row's channel, so it mirrors the channel cell.
    SetItemText(row, TriggerColumn, text);
    SetItemText(row, column, text);
    // Only a positive state assigns the channel. State 0 frees the row, which RenumberBusBits then
    // shows as "Bit --".
    r->Channel = state > 0 ? ColumnToChannel(column) : -1;
    if (r->Kind == RowBit) {
        // A bit row also writes the bus row's cell for that column and rebuilds the bus's bit
        // numbers and pattern.
        SetItemText(r->BusRow, column, text);
        RenumberBusBits(r->BusRow);
        UpdateBusPatternText(r->BusRow);
    } else {
        // Rows other than bit rows keep no bus link.
        r->BusRow = -1;
    }
}

void CChannelListCtrl::UpdateSavedMembers(int busRow, int column, const QString& text, int state) {
    ChannelListRowRecord* bus = rec(busRow);
    // For a folded bus, the bus cell and every saved member on this column's channel take the
    // state, and state 0 unassigns those members. The bus pattern is then rebuilt from the saved
    // states.
    if (bus == nullptr || !bus->Saved)
        return;
    SetItemText(busRow, column, text);
    const int channel = ColumnToChannel(column);
    for (ChannelListRowInfo& member : *bus->Saved) {
        if (member.Channel != channel)
            continue;
        member.State = state;
        if (state == 0)
            member.Channel = -1;
    }
    UpdateSavedBusPatternText(busRow);
}

void CChannelListCtrl::SetChannelCell(int row, int column, const QString& text, int state, bool exclusive) {
    ChannelListRowRecord* r = rec(row);
    // Only channel columns are handled here.
    if (r == nullptr || column < FirstChannelColumn || column > LastChannelColumn())
        return;
    // Painting is held off during the chained updates below and resumed at the end.
    SetUpdating(true);
    const int channel = ColumnToChannel(column);
    auto exclusivePass = [&] {
        // With exclusive set and a positive state, other rows on the same channel take the same
        // text and state. This covers every other logic signal or bit row, and every folded logic
        // bus with a saved member on that channel.
        if (!exclusive || state <= 0)
            return;
        for (int other = 0; other < rowCount(); ++other) {
            if (other == row)
                continue;
            if (isLogicSignalOrBit(other) && rec(other)->Channel == channel) {
                UpdateCell(other, column, text, state);
            } else if (isCollapsedLogicBus(other) && rec(other)->Saved) {
                const auto& saved = *rec(other)->Saved;
                if (std::any_of(saved.begin(), saved.end(),
                                [channel](const ChannelListRowInfo& m) { return m.Channel == channel; }))
                    UpdateSavedMembers(other, column, text, state);
            }
        }
    };
    if (r->Kind == RowSignal || r->Kind == RowBit) {
        UpdateCell(row, column, text, state);
        exclusivePass();
    } else if (r->Kind == RowBus && r->Expanded) {
        // An expanded bus hands the change to each of its bit rows on this channel, and each of
        // those then runs its own exclusive pass.
        for (int bit = 0; bit < rowCount(); ++bit) {
            const ChannelListRowRecord* b = rec(bit);
            if (b->Kind == RowBit && b->BusRow == row && b->Channel == channel)
                SetChannelCell(bit, column, text, state, exclusive);
        }
    } else if (r->Kind == RowBus) {
        UpdateSavedMembers(row, column, text, state);
        exclusivePass();
    }
    // Runs after the writes, so it sees the new state of this cell.
    ClearOtherEdgeTriggers(row, column);
    SetUpdating(false);
    SetModified();
}

void CChannelListCtrl::ClearOtherEdgeTriggers(int row, int column) {
    // Other cells are cleared only when this cell now holds an edge state. Then every other row's
    // edge states in other columns become don't care (1). Those recursive calls set state 1, which
    // is not an edge, so they return here at once.
    if (!isEdge(stateAt(row, column)))
        return;
    const QString dontCare = stateText(1);
    for (int other = 0; other < rowCount(); ++other) {
        if (other == row)
            continue;
        if (isLogicSignalOrBit(other)) {
            for (int c = FirstChannelColumn; c <= LastChannelColumn(); ++c)
                if (c != column && isEdge(stateAt(other, c)))
                    SetChannelCell(other, c, dontCare, 1, true);
        } else if (isCollapsedLogicBus(other) && rec(other)->Saved) {
            // Copied: setting a cell changes the saved list.
            const std::vector<ChannelListRowInfo> saved = *rec(other)->Saved;
            for (const ChannelListRowInfo& member : saved) {
                const int c = ChannelToColumn(member.Channel);
                // Only members whose channel maps into a channel column other than this one are
                // reset.
                if (isEdge(member.State) && c != column && c >= FirstChannelColumn)
                    SetChannelCell(other, c, dontCare, 1, true);
            }
        }
    }
}

int CChannelListCtrl::FindSameBitRow(int row, int column) const {
    const ChannelListRowRecord* r = rec(row);
    // −1 when the row is not a bit row, or when no other bit of its bus holds that channel.
    if (r == nullptr || r->Kind != RowBit)
        return -1;
    const int channel = ColumnToChannel(column);
    for (int other = 0; other < rowCount(); ++other) {
        const ChannelListRowRecord* o = rec(other);
        if (other != row && o->Kind == RowBit && o->BusRow == r->BusRow && o->Channel == channel)
            return other;
    }
    return -1;
}

int CChannelListCtrl::GetBusBitCount(int busRow) const {
    const ChannelListRowRecord* bus = rec(busRow);
    if (bus == nullptr || bus->Source != SourceLogic || bus->Kind != RowBus)
        return 0;
    // A folded bus counts every saved member, while an expanded one counts only its bit rows that
    // have a channel.
    if (!bus->Expanded)
        return bus->Saved ? static_cast<int>(bus->Saved->size()) : 0;
    int count = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const ChannelListRowRecord* r = rec(row);
        if (r->Kind == RowBit && r->BusRow == busRow && r->Channel >= 0)
            ++count;
    }
    return count;
}

void CChannelListCtrl::RenumberBusBits(int busRow) {
    // Assigned bits are numbered downwards from the top row. Bit rows on channels 5, none and 2
    // get "Bus Bit 1", "Bus Bit --" and "Bus Bit 0".
    int bit = GetBusBitCount(busRow) - 1;
    for (int row = 0; row < rowCount(); ++row) {
        ChannelListRowRecord* r = rec(row);
        if (r->Kind != RowBit || r->Source != SourceLogic || r->BusRow != busRow)
            continue;
        QString attribute;
        if (r->Channel >= 0) {
            r->BitNumber = bit;
            attribute = QStringLiteral("%1 Bit %2").arg(QStringLiteral("Bus")).arg(bit);
            --bit;
        } else {
            r->BitNumber = -1;
            attribute = QStringLiteral("%1 Bit --").arg(QStringLiteral("Bus"));
        }
        // The text is set only when it differs from what is shown.
        if (GetItemText(row, AttributeColumn) != attribute)
            SetItemText(row, AttributeColumn, attribute);
    }
}

void CChannelListCtrl::UpdateBusPatternText(int busRow) {
    if (rec(busRow) == nullptr)
        return;
    QString pattern;
    // Bit n is found by its number and prepended, so bit 0 ends up rightmost. Bit 1 at state 4 and
    // bit 0 at state 1 give "Rx". The first missing number ends the pattern.
    for (int n = 0;; ++n) {
        int found = -1;
        for (int row = 0; row < rowCount() && found < 0; ++row) {
            const ChannelListRowRecord* r = rec(row);
            if (r->Kind == RowBit && r->Source == SourceLogic && r->BusRow == busRow && r->BitNumber == n)
                found = row;
        }
        if (found < 0)
            break;
        pattern.prepend(QChar::fromLatin1(StateToPatternChar(stateAt(found, ChannelToColumn(rec(found)->Channel)))));
    }
    SetItemText(busRow, TriggerColumn, pattern);
}

void CChannelListCtrl::UpdateSavedBusPatternText(int busRow) {
    const ChannelListRowRecord* bus = rec(busRow);
    if (bus == nullptr || !bus->Saved)
        return;
    QString pattern;
    // Works as UpdateBusPatternText does, but reads the states stored in the saved members.
    for (int n = 0;; ++n) {
        const auto it = std::find_if(bus->Saved->begin(), bus->Saved->end(),
                                     [n](const ChannelListRowInfo& m) { return m.BitNumber == n; });
        if (it == bus->Saved->end())
            break;
        pattern.prepend(QChar::fromLatin1(StateToPatternChar(it->State)));
    }
    SetItemText(busRow, TriggerColumn, pattern);
}

// Later rows follow a row inserted (delta +1) or deleted (delta -1) at pivot: bit rows of other
// buses and the saved members of collapsed buses keep pointing at their bus.
void CChannelListCtrl::shiftBusRows(int from, int delta, int pivot) {
    for (int row = from; row < rowCount(); ++row) {
        ChannelListRowRecord* r = rec(row);
        if (r->Kind == RowBit && r->BusRow >= pivot)
            r->BusRow += delta;
        if (r->Kind == RowBus && !r->Expanded && r->Saved)
            for (ChannelListRowInfo& member : *r->Saved)
                if (member.BusRow >= pivot)
                    member.BusRow += delta;
    }
}

void CChannelListCtrl::ToggleBusRow(int row) {
    ChannelListRowRecord* bus = rec(row);
    if (bus == nullptr || bus->Source != SourceLogic || bus->Kind != RowBus)
        return;
    // Folding: every bit row of this bus is saved together with its cell state and then deleted,
    // and the BusRow links of later rows shift up.
    if (bus->Expanded) {
        bus->Expanded = 0;
        if (!bus->Saved)
            bus->Saved = std::make_unique<std::vector<ChannelListRowInfo>>();
        bus->Saved->clear();
        int i = row + 1;
        while (i < rowCount()) {
            const ChannelListRowRecord* r = rec(i);
            // Rows of other kinds or other buses are skipped, so bit rows need not directly follow
            // their bus.
            if (r->Kind != RowBit || r->BusRow != row) {
                ++i;
                continue;
            }
            ChannelListRowInfo info;
            GetRowInfo(i, info);
            ChannelListRowInfo member;
            GetRowInfoWithCellState(i, info, member);
            // The bus record is fetched again by row number; rows above the deleted ones keep
            // their index.
            rec(row)->Saved->push_back(member);
            DeleteRecordRow(i);
            // i is not advanced, because the next row has moved into place i.
            shiftBusRows(i, -1, i);
        }
    } else {
        SetUpdating(true);
        bus->Expanded = 1;
        // Unfolding: the saved list is taken out of the record, and its members are reinserted
        // right under the bus in their saved order.
        std::unique_ptr<std::vector<ChannelListRowInfo>> saved = std::move(bus->Saved);
        int at = row + 1;
        if (saved) {
            for (const ChannelListRowInfo& member : *saved) {
                InsertRow(at, member.Name, QStringLiteral("0"));
                // Rows after the new one, and links to rows at or after it, move down by one.
                shiftBusRows(at + 1, +1, at);
                SetRowInfo(at, member);
                SetRowSignal(at, member.Signal);
                // Columns before the trigger column are text cells, and the rest are state cells.
                for (int c = 0; c < columnCount(); ++c)
                    SetCellStyle(at, c, m_textColour, m_backColour, c < TriggerColumn ? CellText : CellState);
                // Assigned logic members get their state back in three places: the trigger column,
                // their channel column and the bus row's channel column.
                if (member.Source == SourceLogic && member.Channel >= 0) {
                    const QString text = stateText(member.State);
                    const int column = ChannelToColumn(member.Channel);
                    SetItemText(at, TriggerColumn, text);
                    SetItemText(at, column, text);
                    SetItemText(row, column, text);
                }
                ++at;
            }
        }
        RenumberBusBits(row);
        UpdateBusPatternText(row);
        SetUpdating(false);
    }
    viewport()->update();
}

void CChannelListCtrl::ResetTriggers() {
    const QString dontCare = stateText(1);
    // With the logic trigger active, matching rows go back to don't care through SetChannelCell,
    // and nothing else is reset. These are logic bit rows (and plain signals when
    // m_resetsPlainSignals is set) and folded bus members with a state above 1.
    if (m_logicActive) {
        for (int row = 0; row < rowCount(); ++row) {
            const ChannelListRowRecord* r = rec(row);
            if (isLogicSignalOrBit(row) && (m_resetsPlainSignals || r->Kind == RowBit)) {
                const int column = ChannelToColumn(r->Channel);
                if (stateAt(row, column) > 1)
                    SetChannelCell(row, column, dontCare, 1, true);
            } else if (isCollapsedLogicBus(row) && r->Saved) {
                const std::vector<ChannelListRowInfo> saved = *r->Saved;
                for (const ChannelListRowInfo& member : saved)
                    if (member.Channel >= 0 && member.State > 1)
                        SetChannelCell(row, ChannelToColumn(member.Channel), dontCare, 1, true);
            }
        }
        return;
    }
    // Otherwise only one other source is reset: analog when its trigger is active, else external.
    // Their trigger column text is written directly.
    const int source = m_analogActive ? SourceAnalog : (m_externalActive ? SourceExtTrigger : -1);
    if (source < 0)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        if (rec(row)->Source == source && stateAt(row, TriggerColumn) > 1) {
            SetItemText(row, TriggerColumn, dontCare);
            InvalidateCell(row, TriggerColumn);
            SetModified();
        }
    }
}

// ---- Clicks --------------------------------------------------------------------------------------

bool CChannelListCtrl::hitTest(const QPoint& point, int& row, int& column) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return false;
    row = index.row();
    column = index.column();
    return true;
}

void CChannelListCtrl::moveChannel(int row, int fromColumn, int toColumn) {
    // The old column is cleared first with state 0, which frees the channel. Then the new column
    // gets the old state.
    const int old = std::max(0, stateAt(row, fromColumn));
    SetChannelCell(row, fromColumn, stateText(0), 0, true);
    SetChannelCell(row, toColumn, stateText(old), old, true);
}

void CChannelListCtrl::takeChannelFromSameBit(int row, int column, int other) {
    const int oldColumn = ChannelToColumn(rec(row)->Channel);
    // A row with no channel takes the column as don't care (1).
    int state = 1;
    if (oldColumn >= FirstChannelColumn)
        state = std::max(0, stateAt(row, oldColumn));
    // The other bit row gives up the column without the exclusive pass, so the clearing does not
    // spread to rows on the same channel.
    SetChannelCell(other, column, stateText(0), 0, false);
    if (oldColumn >= FirstChannelColumn)
        SetChannelCell(row, oldColumn, stateText(0), 0, false);
    SetChannelCell(row, column, stateText(state), state, true);
}

bool CChannelListCtrl::startClick(int row, int column) {
    // Clicks are refused while an editor is open.
    if (rec(row) == nullptr || m_edit || m_combo)
        return false;
    selectRow(row);
    setCurrentCell(row, column);
    if (column == NameColumn) {
        // The name column toggles folding, and ToggleBusRow ignores rows that are not buses.
        ToggleBusRow(row);
        return false;
    }
    const int kind = GetCellType(row, column);
    if (kind == CellPattern)
        OpenCellEditor(row, column);
    // Only state cells go on to the caller's own handling.
    return kind == CellState;
}

void CChannelListCtrl::ClickCell(int row, int column) {
    if (!startClick(row, column))
        return;
    ChannelListRowRecord* r = rec(row);
    const int state = std::max(0, stateAt(row, column));
    if (r->Source == SourceLogic && column >= FirstChannelColumn) {
        // The channel filter can refuse the column's channel.
        if (m_channelAllowed && !m_channelAllowed(ColumnToChannel(column)))
            return;
        const int other = FindSameBitRow(row, column);
        if (other >= 0) {
            if (ask(IdsSameBitClick))
                takeChannelFromSameBit(row, column, other);
            return;
        }
        // A bus cell with state 0 has no member on this channel and stays as it is. Otherwise
        // states cycle 1 to 6, so 6 → 1 and 3 → 4.
        if (r->Kind == RowBus) {
            if (state == 0)
                return;
            const int next = state % 6 + 1;
            SetChannelCell(row, column, stateText(next), next, true);
            return;
        }
        const int own = ChannelToColumn(r->Channel);
        // On an unassigned row, or in its own column, states cycle 0 to 6 and back to 0, which
        // frees the channel. A click in another column moves the channel there together with its
        // state.
        if (r->Channel < 0 || own == column) {
            const int next = (state + 1) % 7;
            SetChannelCell(row, column, stateText(next), next, true);
        } else {
            moveChannel(row, own, column);
        }
        return;
    }
    // The trigger column of an assigned logic row cycles its channel's state from 1 to 6 and
    // leaves state 0 alone.
    if (r->Source == SourceLogic && column == TriggerColumn) {
        if (r->Kind == RowBus || r->Channel < 0)
            return;
        const int own = ChannelToColumn(r->Channel);
        const int current = std::max(0, stateAt(row, own));
        if (current == 0)
            return;
        const int next = current % 6 + 1;
        SetChannelCell(row, own, stateText(next), next, true);
        return;
    }
    // Analog and external triggers go 0 → 1, 1 to 3 → 4, 4 → 5, 5 → 6, and anything else → 0. The
    // text is written directly, not through SetChannelCell.
    if ((r->Source == SourceAnalog || r->Source == SourceExtTrigger) && column == TriggerColumn) {
        int next = 0;
        switch (state) {
        case 0:
            next = 1;
            break;
        case 1:
        case 2:
        case 3:
            next = 4;
            break;
        case 4:
            next = 5;
            break;
        case 5:
            next = 6;
            break;
        default:
            next = 0;
            break;
        }
        SetItemText(row, column, stateText(next));
        InvalidateCell(row, column);
        SetModified();
    }
}

void CChannelListCtrl::RightClickCell(int row, int column) {
    if (!startClick(row, column))
        return;
    ChannelListRowRecord* r = rec(row);
    // Analog and external rows edit only their trigger column.
    if (r->Source == SourceAnalog || r->Source == SourceExtTrigger) {
        if (column == TriggerColumn)
            OpenCellEditor(row, column);
        return;
    }
    if (r->Source != SourceLogic)
        return;
    if (column >= FirstChannelColumn) {
        const int channel = ColumnToChannel(column);
        const int other = FindSameBitRow(row, column);
        // Taking a channel from another bit of the same bus needs confirmation before the editor
        // opens.
        if (other >= 0) {
            if (!ask(IdsSameBitEdit))
                return;
            takeChannelFromSameBit(row, column, other);
            OpenCellEditor(row, column);
            return;
        }
        // A bus opens the editor only where one of its bits, unfolded or saved, holds this
        // channel.
        if (r->Kind == RowBus) {
            bool held = false;
            if (r->Expanded) {
                for (int bit = 0; bit < rowCount() && !held; ++bit)
                    held = rec(bit)->Kind == RowBit && rec(bit)->BusRow == row && rec(bit)->Channel == channel;
            } else if (r->Saved) {
                held = std::any_of(r->Saved->begin(), r->Saved->end(),
                                   [channel](const ChannelListRowInfo& m) { return m.Channel == channel; });
            }
            if (held)
                OpenCellEditor(row, column);
            return;
        }
        const int own = ChannelToColumn(r->Channel);
        // A signal or bit assigned to another column is moved here first, so the editor works on
        // its channel.
        if (r->Channel >= 0 && own != column)
            moveChannel(row, own, column);
        OpenCellEditor(row, column);
        return;
    }
    if (column == TriggerColumn && r->Kind != RowBus && r->Channel >= 0)
        OpenCellEditor(row, column);
}

void CChannelListCtrl::mousePressEvent(QMouseEvent* event) {
    int row = -1;
    int column = -1;
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        CCellListCtrl::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
    // The press is consumed even when no cell is hit or an editor is open.
    if (m_edit || m_combo || !hitTest(point, row, column))
        return;
    if (event->button() == Qt::LeftButton)
        ClickCell(row, column);
    else
        RightClickCell(row, column);
}

void CChannelListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click counts as one more click.
    mousePressEvent(event);
}

void CChannelListCtrl::keyPressEvent(QKeyEvent* event) {
    const int row = currentRow();
    const int column = currentColumn();
    switch (event->key()) {
    // Space acts as a left click on the current cell, and F2 or the menu key as a right click.
    case Qt::Key_Space:
        if (row >= 0 && column >= 0)
            ClickCell(row, column);
        event->accept();
        return;
    case Qt::Key_F2:
    case Qt::Key_Menu:
        if (row >= 0 && column >= 0)
            RightClickCell(row, column);
        event->accept();
        return;
    default:
        CCellListCtrl::keyPressEvent(event);
    }
}

// ---- Editors -------------------------------------------------------------------------------------

bool CChannelListCtrl::OpenCellEditor(int row, int column) {
    if (rec(row) == nullptr || m_edit || m_combo)
        return false;
    const int kind = GetCellType(row, column);
    if (kind != CellPattern && kind != CellState)
        return false;
    scrollToItem(item(row, column));
    QRect cell;
    if (!GetCellRect(row, column, LVIR_BOUNDS, &cell))
        return false;
    if (column >= FirstChannelColumn)
        cell.setRight(2 * cell.right() - cell.left());
    m_editRow = row;
    m_editColumn = column;
    if (kind == CellPattern) {
        auto* edit = new CChannelListEdit(viewport());
        edit->SetOwner(this);
        edit->setFont(font());
        edit->setGeometry(cell);
        edit->SetValueType(m_valueType);
        // Typed text is limited to the bus's bit count.
        edit->LimitTextByBits(GetBusBitCount(row));
        std::string shown;
        // The cell stores bits, and the editor shows them in the value type's pattern text.
        corvanta::BitsToPatternText(m_valueType, GetItemText(row, column).toStdString(), shown);
        edit->setText(QString::fromStdString(shown));
        edit->setModified(false);
        connect(edit, &CInPlaceEdit::ownerMessage, this, &CChannelListCtrl::onEditorMessage);
        m_edit = edit;
        edit->show();
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        return true;
    }
    auto* combo = new CImageComboBox(viewport());
    combo->SetOwner(this);
    combo->setGeometry(cell);
    combo->SetImageList(m_images);
    combo->SetItemStyle(CImageComboBox::StyleImageByText);
    // Items cover states 0 to image count − 2. Without an image list, 7 is assumed, giving states
    // 0 to 5. Analog rows leave out states 2 and 3.
    const int images = m_images != nullptr ? m_images->count() : 7;
    const bool analog = rec(row)->Source == SourceAnalog;
    for (int state = 0; state <= images - 2; ++state) {
        if (analog && (state == 2 || state == 3))
            continue;
        combo->addItem(stateText(state));
    }
    // The current text is preselected, or the first item when that text is not found.
    combo->setCurrentIndex(std::max(0, combo->findText(GetItemText(row, column))));
    connect(combo, &CImageComboBox::ownerMessage, this, &CChannelListCtrl::onEditorMessage);
    m_combo = combo;
    combo->show();
    combo->setFocus(Qt::OtherFocusReason);
    combo->showPopup();
    return true;
}

void CChannelListCtrl::onEditorMessage(QWidget* target, unsigned int message, quintptr wParam, qintptr) {
    if (target != this)
        return;
    // Only messages aimed at this list are handled.
    if (message == corvanta::WMU_INPLACE_EDIT_END)
        endEdit(sender());
    else if (message == corvanta::WMU_LIST_EDIT_ERROR)
        showEditError(static_cast<unsigned int>(wParam));
}

void CChannelListCtrl::endEdit(QObject* editor) {
    // The cell comes from what OpenCellEditor stored, not from the current selection.
    const int row = m_editRow;
    const int column = m_editColumn;
    if (editor != nullptr && editor == m_edit.data()) {
        const QString typed = m_edit->text();
        // Deleted later, because the end message can arrive from the editor itself.
        m_edit->deleteLater();
        m_edit = nullptr;
        if (GetCellType(row, column) != CellPattern)
            return;
        std::string text = typed.toStdString();
        std::string bits;
        // Text that does not convert is dropped, and the cell keeps its old bits.
        if (!corvanta::PatternToBits(m_valueType, text, bits, false))
            return;
        // Converted bits are fitted to the bus width before being stored.
        corvanta::FitBitsToWidth(bits, GetBusBitCount(row));
        SetItemText(row, column, QString::fromStdString(bits));
        ApplyEditedCell(row, column);
        viewport()->update();
        SetModified();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (editor != nullptr && editor == m_combo.data()) {
        const QString chosen = m_combo->currentText();
        m_combo->hide();
        m_combo->deleteLater();
        m_combo = nullptr;
        // A combo choice changes the list only when it differs from the cell's text.
        if (chosen != GetItemText(row, column)) {
            SetItemText(row, column, chosen);
            SetModified();
            ApplyEditedCell(row, column);
        }
        viewport()->update();
        setFocus(Qt::OtherFocusReason);
    }
}

void CChannelListCtrl::ApplyEditedCell(int row, int column) {
    ChannelListRowRecord* r = rec(row);
    if (r == nullptr)
        return;
    const int kind = GetCellType(row, column);
    // A bus pattern is applied bit by bit only when its length equals the bus's bit count.
    if (kind == CellPattern && r->Source == SourceLogic && r->Kind == RowBus) {
        const QString pattern = GetItemText(row, column);
        const int length = static_cast<int>(pattern.size());
        if (length != GetBusBitCount(row))
            return; // kept as typed, not applied to the bits
        // Character length − 1 − n is bit n, so the rightmost character is bit 0: "Rx" sets bit 0
        // to 1 and bit 1 to 4.
        auto stateOfBit = [&](int n) { return PatternCharToState(pattern.at(length - 1 - n).toLatin1()); };
        if (r->Expanded) {
            for (int bit = 0; bit < rowCount(); ++bit) {
                const ChannelListRowRecord* b = rec(bit);
                if (b->Kind != RowBit || b->BusRow != row || b->BitNumber < 0 || b->BitNumber >= length)
                    continue;
                const int state = stateOfBit(b->BitNumber);
                SetChannelCell(bit, ChannelToColumn(b->Channel), stateText(state), state, true);
            }
        } else if (r->Saved) {
            // The loop works on a copy, because SetChannelCell rewrites the saved members while it
            // runs.
            const std::vector<ChannelListRowInfo> saved = *r->Saved;
            for (const ChannelListRowInfo& member : saved) {
                if (member.Channel < 0 || member.BitNumber < 0 || member.BitNumber >= length)
                    continue;
                const int state = stateOfBit(member.BitNumber);
                SetChannelCell(row, ChannelToColumn(member.Channel), stateText(state), state, true);
            }
        }
        return;
    }
    if (kind == CellState && r->Source == SourceLogic) {
        const int state = std::max(0, stateAt(row, column));
        // A trigger column edit is applied to the row's own channel column.
        if (column >= FirstChannelColumn)
            SetChannelCell(row, column, stateText(state), state, true);
        else if (column == TriggerColumn && r->Channel >= 0)
            SetChannelCell(row, ChannelToColumn(r->Channel), stateText(state), state, true);
    }
}

bool CChannelListCtrl::ask(unsigned int id) {
    return corvanta::pagebox::question(this, corvanta::pagebox::questionText(m_bundle, id));
}

void CChannelListCtrl::showEditError(unsigned int id) {
    corvanta::pagebox::information(this, corvanta::pagebox::text(m_bundle, id));
    if (m_edit) {
        m_edit->setFocus(Qt::OtherFocusReason);
        m_edit->selectAll();
    }
}

// ---- Painting ------------------------------------------------------------------------------------

void CChannelListCtrl::paintEvent(QPaintEvent* event) {
    // Nothing is painted while updating; SetUpdating(false) repaints afterwards.
    if (IsUpdating())
        return;
    CCellListCtrl::paintEvent(event);
}

void CChannelListCtrl::DrawCell(QPainter& dc, const QRect& rect, int row, int column, bool selected) const {
    const ChannelListRowRecord* r = rec(row);
    if (r == nullptr || IsUpdating())
        return;
    const auto c = static_cast<std::size_t>(column);
    // Selection colours take precedence. Otherwise the cell's own colours are used, or the
    // defaults when the row's vectors are shorter.
    const COLORREF back = selected ? m_highlight : (c < r->BackColors.size() ? r->BackColors[c] : m_backColour);
    const COLORREF fore = selected ? m_highlightText : (c < r->TextColors.size() ? r->TextColors[c] : m_textColour);
    dc.save();
    dc.fillRect(rect, toQColor(back));
    dc.setPen(toQColor(fore));
    dc.setFont(font());

    // An odd height gives the box a centre pixel: a 16-pixel row uses 15, with the bar at 7.
    const int h = (rect.height() % 2 == 0) ? rect.height() - 1 : rect.height();
    if (column == NameColumn && r->Source == SourceLogic && r->Kind == RowBus) {
        // The folding box: a 3-D frame with a minus, or a plus while folded.
        const QRect box(rect.left(), rect.top(), h, h - 1);
        dc.setPen(toQColor(BoxLight));
        dc.drawLine(box.topLeft(), box.topRight());
        dc.drawLine(box.topLeft(), box.bottomLeft());
        dc.setPen(toQColor(BoxDark));
        dc.drawLine(box.bottomLeft(), box.bottomRight());
        dc.drawLine(box.topRight(), box.bottomRight());
        const int middleY = box.top() + box.height() / 2;
        const int middleX = box.left() + h / 2;
        dc.drawLine(box.left() + h / 4, middleY, box.left() + h - h / 4, middleY);
        // The vertical stroke turns the minus into a plus, and is drawn only while the bus is
        // folded.
        if (!r->Expanded)
            dc.drawLine(middleX, box.top() + h / 4, middleX, box.top() + h - 1 - h / 4);
        dc.setPen(toQColor(fore));
    } else if (column == NameColumn && r->Source == SourceLogic && r->Kind == RowBit) {
        const ChannelListRowRecord* next = rec(row + 1);
        // The tree line runs to the bottom when another bit row follows, and otherwise stops at
        // the middle. A branch then goes right towards the text.
        const bool more = next != nullptr && next->Kind == RowBit;
        const int x = rect.left() + h / 2;
        const int middle = rect.top() + rect.height() / 2;
        dc.setPen(toQColor(BoxDark));
        dc.drawLine(x, rect.top(), x, more ? rect.bottom() : middle);
        dc.drawLine(x, middle, rect.left() + h, middle);
        dc.setPen(toQColor(fore));
    }

    const QString text = GetItemText(row, column);
    const int kind = GetCellType(row, column);
    if (!text.isEmpty()) {
        switch (kind) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 7: {
            QRect textRect = rect;
            if (column == NameColumn && r->Source == SourceLogic && (r->Kind == RowBus || r->Kind == RowBit))
                textRect.setLeft(rect.left() + h + 2);
            dc.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                        dc.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
            break;
        }
        case CellState: {
            int state = 0;
            if (m_images != nullptr && readNumber(text, state)) {
                bool active = false;
                switch (r->Source) {
                case SourceLogic:
                    active = m_logicActive;
                    break;
                case SourceAnalog:
                    active = m_analogActive;
                    break;
                case SourceExtTrigger:
                    active = m_externalActive;
                    break;
                default:
                    // Sources other than these three use m_extClockInUse.
                    active = m_extClockInUse;
                    break;
                }
                const QPoint at(rect.left() + (rect.width() - StatePictureSize) / 2,
                                rect.top() + (rect.height() - StatePictureSize) / 2);
                // The picture index is the state number, and the last argument is set when the
                // row's source is not active.
                m_images->draw(&dc, state, at, !active);
            }
            break;
        }
        case CellImage: {
            int number = 0;
            // Image cells show picture 0 for any positive number and nothing for 0.
            if (m_images != nullptr && readNumber(text, number) && number > 0)
                m_images->draw(&dc, 0,
                               QPoint(rect.left() + (rect.width() - StatePictureSize) / 2,
                                      rect.top() + (rect.height() - StatePictureSize) / 2));
            break;
        }
        case CellPattern: {
            std::string shown;
            corvanta::BitsToPatternText(m_valueType, text.toStdString(), shown);
            dc.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
                        dc.fontMetrics().elidedText(QString::fromStdString(shown), Qt::ElideLeft, rect.width()));
            break;
        }
        default:
            break;
        }
    }
    dc.restore();
}

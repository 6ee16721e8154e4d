/*
 * Turns the property rules into a Qt table widget that draws and edits each cell by its kind. The
 * nested Cells class maps the PropertyCells primitives onto the PropertyRowRecord kept for each
 * row, so the grid's public getters and setters all run the shared rules. Painting goes from
 * PropertyCellDelegate to DrawCell. StartCellEdit picks an editor by kind: an edit box or a
 * drop-down list opens over the cell with scrolling locked, and its end message reaches
 * OnInplaceEditEnd, which closes the editor, lets commitText decide, and queues a message to the
 * owner. The colour and font dialogs run modally and change the cell directly.
 */
#include "shell/PropertyListCtrl.h"

#include "shell/DeviceNames.h"
#include "shell/PropertyListEdit.h"
#include "shell/PropertyListHeader.h"
#include "shell/ShellUi.h"

#include "controls/ImageComboBox.h"
#include "controls/ImageList.h"
#include "controls/SystemColors.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "text/ColorRefQt.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

using corvanta::COLORREF;
using corvanta::systemColor;
using corvanta::SystemColor;
using corvanta::toQColor;
namespace kinds = corvanta::shell::kinds;

namespace {

// Hundredths of a millimetre per inch, so a LineWidth value in 0.01 mm converts to device pixels
// through logicalDpiY.
constexpr int kHimetricPerInch = 2540;
// The drop-down lists reach down to this line of the grid (client pixels).
constexpr int kListBottom = 400;

// Draws every cell through the grid's own DrawCell.
class PropertyCellDelegate : public QStyledItemDelegate {
public:
    // Parented to the grid, so Qt deletes the delegate along with the grid.
    explicit PropertyCellDelegate(CPropertyListCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // save and restore keep the pen and font that DrawCell sets from reaching the next cell. Rows
    // are selected whole, so the row's selection decides; without a selection model the cell draws
    // as unselected.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const bool selected = m_grid->selectionModel() && m_grid->selectionModel()->isRowSelected(index.row(), {});
        m_grid->DrawCell(*painter, option.rect, index.row(), index.column(), selected);
        painter->restore();
    }

private:
    CPropertyListCtrl* m_grid;
};

// Reads one column of a per-column vector and returns the fallback when the vector is too short.
// For example, an Enabled vector of size 2 read at column 3 gives the fallback 1 (enabled).
template <class T> T at(const std::vector<T>& values, int column, T fallback) {
    return column >= 0 && column < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(column)]
                                                                   : fallback;
}

} // namespace

// The grid's rows and cells as the rules see them: the row records behind the list.
class CPropertyListCtrl::Cells : public corvanta::shell::PropertyCells {
public:
    // Only holds a reference: the grid owns this object through m_cells, so it lives exactly as
    // long as the grid.
    explicit Cells(CPropertyListCtrl& grid) : m_grid(grid) {}

    int columnCount() const override { return m_grid.columnCount(); }
    int rowCount() const override { return m_grid.rowCount(); }
    std::string cellText(int row, int column) const override {
        return inRange(row, column) ? m_grid.GetItemText(row, column).toStdString() : std::string();
    }
    bool setCellText(int row, int column, const std::string& text) override {
        return m_grid.SetItemText(row, column, QString::fromStdString(text));
    }
    // A cell has state only when its row has a PropertyRowRecord and the Kinds vector reaches the
    // column. Colours and marks that are missing fall back through at, to the grid defaults,
    // enabled and no marks.
    std::optional<corvanta::shell::PropertyCellState> cellState(int row, int column) const override {
        const PropertyRowRecord* record = m_grid.record(row);
        if (!record || column < 0 || column >= columnCount() || column >= static_cast<int>(record->Kinds.size()))
            return std::nullopt;
        corvanta::shell::PropertyCellState state;
        state.textColor = at(record->TextColors, column, defaultTextColor());
        state.backColor = at(record->BackColors, column, defaultBackColor());
        state.kind = record->Kinds[static_cast<std::size_t>(column)];
        state.changed = at<char>(record->Changed, column, 0) != 0;
        state.different = at<char>(record->Different, column, 0) != 0;
        state.enabled = at<char>(record->Enabled, column, 1) != 0;
        state.recheck = at<char>(record->Recheck, column, 0) != 0;
        return state;
    }
    // All seven vectors first grow to the column count with neutral values, then the column is
    // written. Writing column 3 of a row whose vectors hold one entry therefore also gives columns
    // 1 and 2 the default colours, kind 0, enabled and no marks. The cell is repainted last.
    void storeCellState(int row, int column, const corvanta::shell::PropertyCellState& state) override {
        PropertyRowRecord* record = m_grid.record(row);
        if (!record || column < 0 || column >= columnCount())
            return;
        const auto size = static_cast<std::size_t>(columnCount());
        record->TextColors.resize(size, defaultTextColor());
        record->BackColors.resize(size, defaultBackColor());
        record->Kinds.resize(size, 0);
        record->Changed.resize(size, 0);
        record->Different.resize(size, 0);
        record->Enabled.resize(size, 1);
        record->Recheck.resize(size, 0);
        const auto c = static_cast<std::size_t>(column);
        record->TextColors[c] = state.textColor;
        record->BackColors[c] = state.backColor;
        record->Kinds[c] = state.kind;
        record->Changed[c] = state.changed;
        record->Different[c] = state.different;
        record->Enabled[c] = state.enabled;
        record->Recheck[c] = state.recheck;
        m_grid.InvalidateCell(row, column);
    }
    // Goes through InsertRow, so the new row gets the grid's fresh record and flags.
    int appendRow(const std::vector<std::string>& texts) override {
        QStringList list;
        for (const std::string& text : texts)
            list << QString::fromStdString(text);
        return m_grid.InsertRow(list);
    }
    // An empty optional tells an unset list apart from one that is set but empty.
    std::optional<std::string> valueList(int row) const override {
        const PropertyRowRecord* record = m_grid.record(row);
        if (!record || !record->ValueList)
            return std::nullopt;
        return record->ValueList->toStdString();
    }
    void setValueList(int row, const std::string& list) override {
        if (PropertyRowRecord* record = m_grid.record(row))
            record->ValueList = QString::fromStdString(list);
    }
    std::optional<std::string> dependentList(int row) const override {
        const PropertyRowRecord* record = m_grid.record(row);
        if (!record || !record->DependentList)
            return std::nullopt;
        return record->DependentList->toStdString();
    }
    void setDependentList(int row, const std::string& list) override {
        if (PropertyRowRecord* record = m_grid.record(row))
            record->DependentList = QString::fromStdString(list);
    }
    COLORREF defaultTextColor() const override { return m_grid.GetDefaultTextColor(); }
    COLORREF defaultBackColor() const override { return m_grid.GetDefaultBackColor(); }

private:
    CPropertyListCtrl& m_grid;
};

// m_cells is built in the initialiser list, before any call in the body that could need it. The
// colours load before the row height is worked out.
CPropertyListCtrl::CPropertyListCtrl(QWidget* parent) : CCellListCtrl(parent), m_cells(std::make_unique<Cells>(*this)) {
    m_header = new CPropertyListHeader(this);
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new PropertyCellDelegate(this));
    // Qt's own editors stay off; the only editors are the ones StartCellEdit opens.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false); // a header click never re-orders the rows
    setShowGrid(true);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    loadColors();
    updateRowHeight();
    // The signal list is read each time a SignalName list opens, so it shows the devices present
    // at that moment.
    m_signals = [] {
        std::vector<SignalEntry> entries;
        for (const auto& signal : corvanta::shell::CurrentLogicSignals())
            entries.push_back({QString::fromStdString(signal.name), signal.label});
        return entries;
    };
}

// Cuts the editors' connections so that nothing they send while children are torn down can call
// back into this grid's members once its destructor has run.
CPropertyListCtrl::~CPropertyListCtrl() {
    if (m_edit)
        m_edit->disconnect(this);
    if (m_list)
        m_list->disconnect(this);
}

corvanta::shell::PropertyCells& CPropertyListCtrl::cells() {
    return *m_cells;
}

const corvanta::shell::PropertyCells& CPropertyListCtrl::cells() const {
    return *m_cells;
}

// Null when the row's record is not a PropertyRowRecord; every caller treats null as a row without
// cell state.
PropertyRowRecord* CPropertyListCtrl::record(int row) const {
    return dynamic_cast<PropertyRowRecord*>(GetRowRecord(row));
}

// Plain cells take the system window colours and kind Text. Column 0 of the selected row uses the
// highlight pair in DrawCell.
void CPropertyListCtrl::loadColors() {
    SetDefaultCellStyle(systemColor(SystemColor::WindowText), systemColor(SystemColor::Window), kinds::Text);
    m_selectedBackColor = systemColor(SystemColor::Highlight);
    m_selectedTextColor = systemColor(SystemColor::HighlightText);
}

// A palette change reloads the colours and repaints. A font change only recomputes the row height,
// because the text is measured with the widget font.
void CPropertyListCtrl::changeEvent(QEvent* event) {
    CCellListCtrl::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        loadColors();
        viewport()->update();
    } else if (event->type() == QEvent::FontChange) {
        updateRowHeight();
    }
}

void CPropertyListCtrl::SetMinimumRowHeight(int pixels) {
    m_minimumRowHeight = pixels;
    updateRowHeight();
}

// The height is the largest of the set minimum, the font height plus 4, and the second image
// list's picture height plus 2. With a 15-pixel font, no minimum and 16-pixel pictures, that is
// max(19, 18) = 19. The header minimum drops to 1 so small heights are not clamped, and every
// existing row is resized as well as new ones.
void CPropertyListCtrl::updateRowHeight() {
    // Tall enough for the text in any of the program's languages and for the pictures of kind 10.
    int height = std::max(m_minimumRowHeight, fontMetrics().height() + 4);
    if (m_images2)
        height = std::max(height, m_images2->imageSize().height() + 2);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

// Only widens columns, never narrows them. The width needed is the largest of the word
// "Different", the caption plus half the header height, and the text of every non-spacer cell,
// plus margins and a star. For example, a widest text of 60 pixels with a 6-pixel star gives 74.
void CPropertyListCtrl::FitColumnsToTexts() {
    const QFontMetrics metrics(font());
    const QFontMetrics captions(m_header->font());
    for (int column = 0; column < columnCount(); ++column) {
        // "Different" stands in any cell whose devices disagree.
        int widest = metrics.horizontalAdvance(QStringLiteral("Different"));
        if (const QTableWidgetItem* caption = horizontalHeaderItem(column))
            widest = std::max(widest, captions.horizontalAdvance(caption->text()) + m_header->height() / 2);
        for (int row = 0; row < rowCount(); ++row)
            if (GetCellType(row, column) != kinds::Spacer)
                widest = std::max(widest, metrics.horizontalAdvance(GetItemText(row, column)));
        // The text's margins and the star of a changed value.
        widest += 8 + metrics.horizontalAdvance(QLatin1Char('*'));
        if (columnWidth(column) < widest)
            setColumnWidth(column, widest);
    }
}

// Only the pointer is kept; the pictures are redrawn from it on the next paint.
void CPropertyListCtrl::SetImageList1(const corvanta::ImageList* list) {
    m_images1 = list;
    viewport()->update();
}

// The second list's picture height feeds the row height, so it is recomputed as well.
void CPropertyListCtrl::SetImageList2(const corvanta::ImageList* list) {
    m_images2 = list;
    updateRowHeight();
    viewport()->update();
}

// Uses the owner while it is set and still alive, otherwise the parent widget.
QWidget* CPropertyListCtrl::GetNotifyTarget() const {
    return m_owner ? m_owner.data() : parentWidget();
}

// ---- Building ------------------------------------------------------------------------------------

bool CPropertyListCtrl::InsertColumns(const QString& text) {
    // Columns are appended after any that exist. False when the text holds no pair. The centred
    // caption also sets the alignment DrawCell uses for that column's text.
    const auto columns = corvanta::shell::PropertyCells::parseColumns(text.toStdString());
    for (const auto& column : columns) {
        const int index = columnCount();
        insertColumn(index);
        auto* caption = new QTableWidgetItem(QString::fromStdString(column.name));
        caption->setTextAlignment(Qt::AlignCenter);
        setHorizontalHeaderItem(index, caption);
        setColumnWidth(index, column.width);
    }
    return !columns.empty();
}

// Always appends at the end. The first text goes in with the record and the others through
// SetItemText; texts beyond the column count are dropped. The mark vectors are sized to the
// current column count. Items are selectable but not editable in Qt's sense.
int CPropertyListCtrl::InsertRow(const QStringList& texts) {
    const int row = InsertRecordRow(rowCount(), std::make_unique<PropertyRowRecord>(),
                                    texts.isEmpty() ? QString() : texts.front(), QString());
    const auto size = static_cast<std::size_t>(columnCount());
    PropertyRowRecord* rec = record(row);
    rec->Changed.assign(size, 0);
    rec->Different.assign(size, 0);
    rec->Enabled.assign(size, 1);
    rec->Recheck.assign(size, 0);
    for (int column = 1; column < columnCount() && column < texts.size(); ++column)
        SetItemText(row, column, texts[column]);
    for (int column = 0; column < columnCount(); ++column)
        if (QTableWidgetItem* cell = item(row, column))
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setRowHeight(row, verticalHeader()->defaultSectionSize());
    return row;
}

// The wrappers from here to MarkColorDifferent convert Qt strings and forward to the PropertyCells
// rules through the Cells adapter.
int CPropertyListCtrl::AddRowFromText(const QString& text) {
    return m_cells->addRowFromText(text.toStdString());
}

void CPropertyListCtrl::SetCellInfo(int row, int column, COLORREF textColor, COLORREF backColor, int kind, bool changed,
                                    bool different, bool enabled, bool recheck) {
    m_cells->setCellInfo(row, column, textColor, backColor, kind, changed, different, enabled, recheck);
}

// ---- Cells ---------------------------------------------------------------------------------------

COLORREF CPropertyListCtrl::GetCellColor(int row, int column, bool background) const {
    return m_cells->cellColor(row, column, background);
}
bool CPropertyListCtrl::GetChanged(int row, int column) const {
    return m_cells->changed(row, column);
}
bool CPropertyListCtrl::GetDifferent(int row, int column) const {
    return m_cells->different(row, column);
}
bool CPropertyListCtrl::GetEnabled(int row, int column) const {
    return m_cells->enabled(row, column);
}
bool CPropertyListCtrl::GetRecheck(int row, int column) const {
    return m_cells->recheck(row, column);
}
bool CPropertyListCtrl::SetChanged(int row, int column, bool on) {
    return m_cells->setChanged(row, column, on);
}
bool CPropertyListCtrl::SetDifferent(int row, int column, bool on) {
    return m_cells->setDifferent(row, column, on);
}
bool CPropertyListCtrl::SetRecheck(int row, int column, bool on) {
    return m_cells->setRecheck(row, column, on);
}
// An unset list reads as an empty string, so callers cannot tell it from a list that is set but
// empty.
QString CPropertyListCtrl::GetValueList(int row) const {
    return QString::fromStdString(m_cells->valueList(row).value_or(std::string()));
}
void CPropertyListCtrl::SetValueList(int row, const QString& list) {
    m_cells->setValueList(row, list.toStdString());
}
QString CPropertyListCtrl::GetDependentList(int row) const {
    return QString::fromStdString(m_cells->dependentList(row).value_or(std::string()));
}
void CPropertyListCtrl::SetDependentList(int row, const QString& list) {
    m_cells->setDependentList(row, list.toStdString());
}

// ---- Rows ----------------------------------------------------------------------------------------

int CPropertyListCtrl::FindRow(const QString& name) const {
    return m_cells->findRow(name.toStdString());
}

// The selection is cleared first, so an out-of-range row leaves nothing selected. A valid row
// becomes current at column 0 and is scrolled into view.
void CPropertyListCtrl::SelectRow(int row) {
    clearSelection();
    if (row < 0 || row >= rowCount())
        return;
    selectRow(row);
    setCurrentCell(row, 0, QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    scrollTo(model()->index(row, 0));
}

int CPropertyListCtrl::MergeRowText(bool update, const QString& text) {
    return m_cells->mergeRowText(update, text.toStdString());
}

void CPropertyListCtrl::MarkColorDifferent(int row, int column, COLORREF textColor, COLORREF backColor, int kind) {
    m_cells->markColorDifferent(row, column, textColor, backColor, kind);
}

// ---- Drawing -------------------------------------------------------------------------------------

void CPropertyListCtrl::DrawCell(QPainter& painter, const QRect& rect, int row, int column, bool rowSelected) const {
    // A cell without state draws with the grid's default colours and kind.
    const auto state = m_cells->cellState(row, column);
    COLORREF textColor = state ? state->textColor : GetDefaultTextColor();
    COLORREF backColor = state ? state->backColor : GetDefaultBackColor();
    if (column == 0 && rowSelected) {
        textColor = m_selectedTextColor;
        backColor = m_selectedBackColor;
    }
    painter.fillRect(rect, toQColor(backColor));
    const QString text = GetItemText(row, column);
    // An empty cell shows only its background, even when it is marked changed or different.
    if (text.isEmpty())
        return;
    const int kind = state ? state->kind : GetDefaultKind();
    const bool changed = state && state->changed;
    const bool different = state && state->different;

    // Only a centred or right-aligned caption changes the text alignment; anything else draws
    // left-aligned.
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (const QTableWidgetItem* caption = horizontalHeaderItem(column))
        if (const Qt::Alignment a = Qt::Alignment(caption->textAlignment()) & Qt::AlignHorizontal_Mask; a)
            horizontal = a & (Qt::AlignHCenter | Qt::AlignRight) ? a : Qt::AlignLeft;
    const int flags = int(horizontal) | Qt::AlignVCenter | Qt::TextSingleLine;
    const QRect textRect = rect.adjusted(2, 0, -2, 0);
    // A disabled cell keeps its background but draws its text in DisabledTextColor.
    painter.setPen(toQColor(!state || state->enabled ? textColor : DisabledTextColor));
    painter.setFont(font());
    const auto drawText = [&](const QString& s) { painter.drawText(textRect, flags, s); };
    const auto drawStar = [&] { painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("*")); };
    const QPoint centre = rect.center();
    // The picture index is the leading integer of the text, drawn only when the text is a number.
    // The star still appears for a changed cell whose text is not a number.
    const auto drawImage = [&](const corvanta::ImageList* images, int dx, int dy) {
        if (images && corvanta::IsNumberText(text.toStdString()))
            images->draw(&painter, corvanta::text::leadingInt(text.toStdString()),
                         QPoint(centre.x() + dx, centre.y() + dy));
        if (changed)
            drawStar();
    };

    switch (kind) {
    case kinds::Text:
    case kinds::Edit:
    case kinds::TextList:
    case kinds::ChoiceList:
    case kinds::Font:
    case kinds::TimeUnit:
    case kinds::SignalName:
        // "Different" replaces the value and the star.
        if (different) {
            drawText(QStringLiteral("Different"));
        } else {
            drawText(text);
            if (changed)
                drawStar();
        }
        break;
    case kinds::LineWidth:
        if (different) {
            drawText(QStringLiteral("Different"));
            break;
        }
        // Rounds to the nearest pixel with at least one. At 96 dpi, 35 gives (3360 + 1270) / 2540
        // = 1 pixel and 100 gives 10870 / 2540 = 4 pixels. The line is centred vertically across
        // the full cell width.
        if (corvanta::IsNumberText(text.toStdString())) {
            // The width is in 0.01 mm.
            const int himetric = corvanta::text::leadingInt(text.toStdString());
            const int pixels = std::max(1, (himetric * logicalDpiY() + kHimetricPerInch / 2) / kHimetricPerInch);
            painter.fillRect(QRect(rect.left(), centre.y() - pixels / 2, rect.width(), pixels), Qt::black);
        }
        // A changed line width writes "Change" over the line instead of a star.
        if (changed)
            drawText(QStringLiteral("Change"));
        break;
    case kinds::Color:
        // "Different" wins over "Change", which wins over the text; a colour cell draws no star.
        drawText(different ? QStringLiteral("Different") : changed ? QStringLiteral("Change") : text);
        break;
    case kinds::Image1:
        if (different)
            drawText(QStringLiteral("Different"));
        else
            drawImage(m_images1, -13, -5);
        break;
    case kinds::Image2:
        if (different)
            drawText(QStringLiteral("Different"));
        else
            drawImage(m_images2, -10, -10);
        break;
    default:
        break; // spacers and unknown kinds: the background only
    }
}

// ---- Editing -------------------------------------------------------------------------------------

void CPropertyListCtrl::StartCellEdit(int row, int column) {
    // The cell is scrolled into view even while an editor is open, but only one editor opens at a
    // time. Text, spacer and unknown kinds open nothing.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    scrollTo(model()->index(row, column));
    if (editorOpen())
        return;
    QRect rect;
    if (!GetCellRect(row, column, LVIR_BOUNDS, &rect))
        return;
    const int kind = GetCellType(row, column);
    switch (kind) {
    case kinds::Edit:
        openEdit(row, column, rect);
        break;
    case kinds::LineWidth:
    case kinds::TextList:
    case kinds::ChoiceList:
    case kinds::Image1:
    case kinds::TimeUnit:
    case kinds::SignalName:
    case kinds::Image2:
        openList(row, column, kind, rect);
        break;
    case kinds::Color:
        openColorDialog(row, column);
        break;
    case kinds::Font:
        openFontDialog(row, column);
        break;
    default:
        break;
    }
}

// The box lives on the viewport, so the cell rectangle places it over the cell. Its end message
// goes to OnInplaceEditEnd.
void CPropertyListCtrl::openEdit(int row, int column, const QRect& rect) {
    auto* edit = new CPropertyListEdit(viewport());
    edit->setObjectName(QStringLiteral("120"));
    edit->SetOwner(this);
    edit->SetRequireModification(false);
    edit->ResetEndReason();
    edit->setFont(font());
    edit->setGeometry(rect);
    edit->setText(GetItemText(row, column));
    edit->selectAll();
    connect(edit, &CInPlaceEdit::ownerMessage, this, [this](QWidget*, unsigned int message, quintptr, qintptr) {
        if (message == corvanta::WMU_INPLACE_EDIT_END)
            OnInplaceEditEnd();
    });
    // Escape closes the box without a report: the rows may move again.
    connect(edit, &QObject::destroyed, this, [this] {
        if (!m_list)
            lockScrolling(false);
    });
    // The cell and kind are kept for OnInplaceEditEnd, which also clears them.
    m_edit = edit;
    m_editRow = row;
    m_editColumn = column;
    m_editKind = kinds::Edit;
    lockScrolling(true);
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
}

// List texts use the grid font; picture lists keep their own font because their entries are drawn
// as pictures.
void CPropertyListCtrl::openList(int row, int column, int kind, const QRect& rect) {
    auto* list = new CImageComboBox(viewport());
    list->setObjectName(QStringLiteral("119"));
    list->SetOwner(this);
    if (kind != kinds::Image1 && kind != kinds::Image2)
        list->setFont(font());
    const std::string values = m_cells->valueList(row).value_or(std::string());
    const auto addValues = [&] {
        for (const std::string& entry : corvanta::shell::PropertyCells::splitValueList(values))
            list->addItem(QString::fromStdString(entry));
    };
    switch (kind) {
    case kinds::LineWidth:
        list->SetItemStyle(CImageComboBox::StyleLineWidth);
        addValues();
        break;
    case kinds::Image1:
        list->SetItemStyle(CImageComboBox::StyleImageByText);
        list->SetImageList(m_images1);
        for (int i = 0; m_images1 && i < m_images1->count(); ++i)
            list->addItem(QString::number(i));
        break;
    case kinds::TimeUnit:
        list->addItems({QStringLiteral("nS"), QStringLiteral("uS"), QStringLiteral("mS"), QStringLiteral("S")});
        break;
    // Each signal's label pointer rides along as the entry's data.
    case kinds::SignalName:
        if (m_signals)
            for (const SignalEntry& signal : m_signals())
                list->addItem(signal.name, QVariant::fromValue(reinterpret_cast<quintptr>(signal.label)));
        break;
    case kinds::Image2:
        list->SetItemStyle(CImageComboBox::StyleImageByText);
        list->SetImageList(m_images2);
        addValues();
        break;
    default: // the text lists
        addValues();
        break;
    }
    // The first entry that begins with the cell's text is the current one.
    const QString current = GetItemText(row, column);
    int selected = -1;
    for (int i = 0; i < list->count() && selected < 0; ++i)
        if (list->itemText(i).startsWith(current, Qt::CaseInsensitive))
            selected = i;
    list->setCurrentIndex(selected);
    const int itemHeight = list->MeasureItem(0).height();
    list->setMaxVisibleItems(std::max(5, (kListBottom - rect.top()) / std::max(1, itemHeight)));
    list->setGeometry(rect.left(), rect.top(), rect.width(), std::max(rect.height(), list->minimumSizeHint().height()));
    connect(list, &CImageComboBox::ownerMessage, this, [this](QWidget*, unsigned int message, quintptr, qintptr) {
        if (message == corvanta::WMU_INPLACE_EDIT_END)
            OnInplaceEditEnd();
    });
    m_list = list;
    m_editRow = row;
    m_editColumn = column;
    m_editKind = kind;
    lockScrolling(true);
    list->show();
    list->setFocus(Qt::OtherFocusReason);
    // The list opens at once, so one click on the cell both opens the editor and drops down its
    // choices.
    list->showPopup();
}

// The dialog starts from the cell's background.
void CPropertyListCtrl::openColorDialog(int row, int column) {
    QColorDialog dialog(toQColor(GetCellColor(row, column, true)), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Fills the 16 custom slots with a fixed ramp, from RGB(255, 0, 0) at i = 0 to RGB(105, 15,
    // 150) at i = 15.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, toQColor(corvanta::RGB(255 - 10 * i, i, 10 * i)));
    if (corvanta::shell::runModal(dialog, [](QDialog& d) { d.reject(); }) != QDialog::Accepted)
        return;
    // Only a colour that commitColor accepts marks the grid modified; this path sends the owner no
    // message.
    if (m_cells->commitColor(row, column, corvanta::fromQColor(dialog.currentColor())))
        m_modified = true;
}

// Edits the view font in the shared view settings, not a value of the cell's own. Nothing happens
// without those settings.
void CPropertyListCtrl::openFontDialog(int row, int column) {
    if (!m_viewSettings)
        return;
    corvanta::LogFont& description = m_viewSettings->viewLogFont;
    QFont current;
    if (!description.lfFaceName.empty())
        current.setFamily(QString::fromStdString(description.lfFaceName));
    // A weight of 0 reads as 400; the weight is held within Qt's 100 to 900 scale.
    current.setWeight(QFont::Weight(std::clamp(description.lfWeight ? description.lfWeight : 400, 100, 900)));
    current.setItalic(description.lfItalic != 0);
    QFontDialog dialog(current, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (corvanta::shell::runModal(dialog, [](QDialog& d) { d.reject(); }) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    // The chosen face and style at the view's own size.
    description.setFaceName(chosen.family().toStdString());
    description.lfHeight = 0;
    description.lfWidth = 0;
    description.lfWeight = chosen.weight();
    description.lfItalic = chosen.italic();
    description.lfUnderline = chosen.underline();
    description.lfStrikeOut = chosen.strikeOut();
    m_viewSettings->viewFont = description;
    // The face name becomes the cell's text. The cell is marked changed directly, without going
    // through commitText.
    SetItemText(row, column, QString::fromStdString(description.lfFaceName));
    SetChanged(row, column, true);
}

void CPropertyListCtrl::OnInplaceEditEnd() {
    // The editor's pointer is cleared before anything else, so a second end message for the same
    // edit stops at this guard.
    if (!editorOpen())
        return; // the editor's second word on the same end
    const int row = m_editRow;
    const int column = m_editColumn;
    QString text;
    if (m_edit) {
        CPropertyListEdit* edit = m_edit.data();
        m_edit = nullptr;
        edit->disconnect(this);
        text = edit->text();
        edit->hide();
        // Deleted later, not at once: this call may be running inside the editor's own signal.
        edit->deleteLater();
    } else {
        CImageComboBox* list = m_list.data();
        m_list = nullptr;
        list->disconnect(this);
        // A list without a chosen entry leaves the cell as it was.
        text = list->currentIndex() >= 0 ? list->currentText() : GetItemText(row, column);
        list->hide();
        list->deleteLater();
    }
    // The editor state is reset and scrolling unlocked before the commit, so the owner's handling
    // finds no editor open.
    m_editRow = m_editColumn = m_editKind = -1;
    lockScrolling(false);
    setFocus(Qt::OtherFocusReason);
    // The owner hears only of a change that commitText accepted.
    if (m_cells->commitText(row, column, text.toStdString())) {
        m_modified = true;
        postToOwner(row, column);
    }
}

// Lets the rest of the program end an open edit as if the editor had ended it.
void CPropertyListCtrl::FinishEdit() {
    // Escape pressed in the edit box: the typing is dropped, as the box itself would drop it.
    if (m_edit && m_edit->GetEndReason() == CPropertyListEdit::EndEscape)
        return;
    if (editorOpen())
        OnInplaceEditEnd();
}

// Queued, so the owner gets the message after the current call returns. The target is held weakly:
// if it has gone by then, the message carries a null target. The row travels as the first word and
// the column as the second.
void CPropertyListCtrl::postToOwner(int row, int column) {
    QPointer<QWidget> target = GetNotifyTarget();
    QMetaObject::invokeMethod(
        this,
        [this, target, row, column] {
            Q_EMIT ownerMessage(target.data(), corvanta::WMU_INPLACE_EDIT_END, static_cast<quintptr>(row), column);
        },
        Qt::QueuedConnection);
}

void CPropertyListCtrl::lockScrolling(bool locked) {
    // An open editor stays over its cell: the rows do not move under it.
    verticalScrollBar()->setEnabled(!locked);
    horizontalScrollBar()->setEnabled(!locked);
}

// While an editor is open the wheel is swallowed, so the rows cannot scroll out from under it.
void CPropertyListCtrl::wheelEvent(QWheelEvent* event) {
    if (editorOpen()) {
        event->accept();
        return;
    }
    CCellListCtrl::wheelEvent(event);
}

// The base class handles the click first, so the selection is already updated when clickedAt
// reaches listeners.
void CPropertyListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    CCellListCtrl::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clickedAt(event->position().toPoint());
}

// Return, Enter and F2 on a current row ask the owner to edit instead of opening an editor here;
// the owner chooses the cell. Other keys, and these keys while an editor is open, go to the base
// class.
void CPropertyListCtrl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && currentRow() >= 0 && !editorOpen()) {
        event->accept();
        Q_EMIT editRequested(currentRow());
        return;
    }
    CCellListCtrl::keyPressEvent(event);
}

#include "pages/MSOPROBE_Page.h"

#include "pages/MsoPageStrings.h"

#include "controls/FillGradientRect.h"
#include "controls/SystemColors.h"
#include "device/Vemora_MApp.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include <charconv>
#include <cstdint>

using namespace corvanta;

namespace {

constexpr int kColumnName = 0;
constexpr int kColumnAttribute = 1;
constexpr int kColumnTrigger = 2;
constexpr int kMargin = 2;

// One "title,width" entry of the column specification.
struct ColumnSpec {
    QString title;
    int width = 0;
};

std::vector<ColumnSpec> parseColumns(const QString& spec) {
    std::vector<ColumnSpec> columns;
    for (const QString& entry : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int comma = entry.lastIndexOf(QLatin1Char(','));
        ColumnSpec column;
        column.title = comma < 0 ? entry : entry.left(comma);
        if (comma >= 0) {
            const std::string digits = entry.mid(comma + 1).trimmed().toStdString();
            int width = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
            if (ec == std::errc() && end == digits.data() + digits.size() && width > 0)
                column.width = width;
        }
        columns.push_back(column);
    }
    return columns;
}

} // namespace

MSOPROBE_Page::MSOPROBE_Page() {
    setObjectName(QStringLiteral("MSOPROBE_Page"));
    setCaption(text(MsoPageStrings::IdsProbeCaption));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("Control%1").arg(IDC_PROBE_LIST));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    m_list->setColumnCount(FirstChannelColumn + ChannelCount);
}

MSOPROBE_Page::~MSOPROBE_Page() = default;

void MSOPROBE_Page::SetThisDeviceApp(CVemora_MApp* device) {
    m_device = device;
    setCaption(text(MsoPageStrings::IdsProbeCaption));
}

QString MSOPROBE_Page::text(unsigned int id) const {
    return MsoPageStrings::text(m_device ? m_device->GetSharedMemCtrl() : nullptr, id);
}

bool MSOPROBE_Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    FillProbeList(1);
    return true;
}

bool MSOPROBE_Page::OnSetActive() {
    ReloadProbeList();
    return PropertyPage::OnSetActive();
}

QSize MSOPROBE_Page::templateSize() const {
    return {FirstChannelColumn * 100 + ChannelCount * ChannelColumnWidth, 300};
}

int MSOPROBE_Page::ChannelToColumn(int channel) {
    return channel < 0 ? -1 : FirstChannelColumn + ChannelCount - 1 - channel;
}

QString MSOPROBE_Page::TriggerCodeText(int code) {
    // The instrument's codes (its register protocol): 1 high, 2 low, 3 rising, 4 falling, 5 either
    // edge; 0 any level.
    switch (code) {
    case 0:
        return QStringLiteral("x");
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("0");
    case 3:
        return QStringLiteral("R");
    case 4:
        return QStringLiteral("L");
    case 5:
        return QStringLiteral("M");
    default:
        return {};
    }
}

// ---- Filling -------------------------------------------------------------------------------------

void MSOPROBE_Page::setColumns() {
    QStringList titles;
    std::vector<int> widths;
    for (const ColumnSpec& column : parseColumns(text(MsoPageStrings::IdsProbeColumns))) {
        if (titles.size() == FirstChannelColumn)
            break;
        titles << column.title;
        widths.push_back(column.width);
    }
    while (titles.size() < FirstChannelColumn) {
        titles << QString();
        widths.push_back(0);
    }
    for (int j = 0; j < ChannelCount; ++j) {
        titles << QString::number(8 - j % 9);
        widths.push_back(ChannelColumnWidth);
    }
    m_list->setHeaderLabels(titles);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
        if (widths[static_cast<std::size_t>(column)] > 0)
            m_list->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
        if (column >= FirstChannelColumn)
            m_list->header()->setSectionResizeMode(column, QHeaderView::Fixed);
    }
}

QString MSOPROBE_Page::rowName(const SignalLabel* label) const {
    const QString name = QString::fromStdString(label->Name);
    const SharedMemControlHandle* handle = m_device ? m_device->GetSharedMemCtrl() : nullptr;
    if (label->SketchName == 1 || handle == nullptr)
        return name;
    return QString::fromStdString(handle->strSketchName) + QLatin1Char('\\') + name;
}

QTreeWidgetItem* MSOPROBE_Page::addRow(QTreeWidgetItem* parent, const QString& name, int kind, int source, int channel,
                                       const SignalLabel* label) {
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_list);
    row->setText(kColumnName, name);
    for (int column = kColumnName; column < m_list->columnCount(); ++column)
        if (column != kColumnName)
            row->setTextAlignment(column, Qt::AlignCenter);
    row->setData(kColumnName, RoleKind, kind);
    row->setData(kColumnName, RoleSource, source);
    row->setData(kColumnName, RoleChannel, channel);
    row->setData(kColumnName, RoleSignal, QVariant::fromValue(reinterpret_cast<quintptr>(label)));
    return row;
}

// The row (and its bus row) show the channel's trigger condition in the channel's column; a
// signal or bit row also in its trigger column.
void MSOPROBE_Page::setChannelCell(QTreeWidgetItem* row, QTreeWidgetItem* busRow, int channel) {
    const int column = ChannelToColumn(channel);
    if (column < FirstChannelColumn || column >= m_list->columnCount())
        return;
    const auto& conditions = m_setting.pTriggerConditions;
    const int code = channel < static_cast<int>(conditions.size()) ? conditions[static_cast<std::size_t>(channel)] : 0;
    const QString condition = TriggerCodeText(code);
    row->setText(kColumnTrigger, condition);
    row->setText(column, condition);
    if (busRow)
        busRow->setText(column, condition);
}

void MSOPROBE_Page::addBusBits(QTreeWidgetItem* busRow, const SignalLabel* bus) {
    const auto& labels = m_device->GetSharedMemCtrl()->SignalLabelArray;
    std::vector<QTreeWidgetItem*> bits;
    for (int k = 0;; ++k) {
        const SignalLabel* member = nullptr;
        for (const SignalLabel* label : labels) {
            if (label && label->IsBusMember && label->pBus == bus && label->BitIndex == k &&
                m_device->GetSignal_Can_Enable(label)) {
                member = label;
                break;
            }
        }
        if (!member)
            break;
        const int channel = member->Enable ? member->Source : -1;
        QTreeWidgetItem* row =
            addRow(busRow, rowName(member), BitRow, member->Type == 2 ? AnalogSource : LogicSource, channel, member);
        if (channel >= 0)
            setChannelCell(row, busRow, channel);
        bits.push_back(row);
    }
    // The top bit with a channel is the most significant; bits without one have no number.
    int wired = 0;
    for (QTreeWidgetItem* row : bits)
        if (row->data(kColumnName, RoleChannel).toInt() >= 0)
            ++wired;
    int bit = wired - 1;
    QString pattern;
    for (QTreeWidgetItem* row : bits) {
        const int channel = row->data(kColumnName, RoleChannel).toInt();
        if (channel < 0) {
            row->setText(kColumnAttribute, QStringLiteral("Bus Bit --"));
            continue;
        }
        row->setText(kColumnAttribute, QStringLiteral("Bus Bit %1").arg(bit));
        --bit;
        const QString condition = row->text(kColumnTrigger);
        pattern += condition.isEmpty() ? QStringLiteral("#") : condition;
    }
    busRow->setText(kColumnTrigger, pattern);
    busRow->setExpanded(true);
}

void MSOPROBE_Page::FillProbeList(int withColumns) {
    m_list->setUpdatesEnabled(false);
    if (withColumns)
        setColumns();
    SharedMemControlHandle* handle = m_device ? m_device->GetSharedMemCtrl() : nullptr;
    if (!handle || !handle->hFreeMutex || !handle->hFreeMutex->lock(FreeMutexWaitMs))
        return; // no rows; the list stays frozen until a fill succeeds
    {
        std::lock_guard settings(m_device->SettingsMutex());
        m_setting = m_device->Setting();
    }
    for (const SignalLabel* label : handle->SignalLabelArray) {
        if (!label || label->IsBusMember || !m_device->GetSignal_Can_Enable(label))
            continue;
        const int source = label->Type == 2 ? AnalogSource : LogicSource;
        if (label->IsBus) {
            QTreeWidgetItem* row = addRow(nullptr, rowName(label), BusRow, source, -1, label);
            if (source == AnalogSource) {
                row->setText(kColumnAttribute, QStringLiteral("DSO"));
                row->setText(kColumnTrigger, TriggerCodeText(m_setting.DSOTriggerCondition));
            } else {
                row->setText(kColumnAttribute, QStringLiteral("Bus"));
                addBusBits(row, label);
            }
            continue;
        }
        QTreeWidgetItem* row = addRow(nullptr, rowName(label), SignalRow, source, label->Source, label);
        row->setText(kColumnAttribute, QStringLiteral("Normal"));
        if (source == LogicSource && label->Source >= 0)
            setChannelCell(row, nullptr, label->Source);
    }
    QTreeWidgetItem* trigger =
        addRow(nullptr, QStringLiteral("EXT Trigger In"), SignalRow, ExtTriggerSource, -1, nullptr);
    trigger->setText(kColumnAttribute, QStringLiteral("Trigger In"));
    trigger->setText(kColumnTrigger, TriggerCodeText(m_setting.ExtTriggerCondition));
    QTreeWidgetItem* clock = addRow(nullptr, QStringLiteral("EXT Clock"), SignalRow, ExtClockSource, -1, nullptr);
    clock->setText(kColumnAttribute, QStringLiteral("Ext Clock In"));
    clock->setText(kColumnTrigger, TriggerCodeText(m_setting.ExtClockEdge));
    clock->setText(FirstChannelColumn, TriggerCodeText(m_setting.ExtClockEdge));
    m_list->setUpdatesEnabled(true);
    handle->hFreeMutex->unlock();
    if (!withColumns)
        m_list->viewport()->update();
}

void MSOPROBE_Page::ReloadProbeList() {
    m_list->clear();
    FillProbeList(0);
}

// ---- Layout --------------------------------------------------------------------------------------

void MSOPROBE_Page::resizeEvent(QResizeEvent* event) {
    PropertyPage::resizeEvent(event);
    m_list->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

void MSOPROBE_Page::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    FillGradientRect(&dc, rect(), systemColor(SystemColor::ButtonHighlight), systemColor(SystemColor::ButtonShadow),
                     true);
}

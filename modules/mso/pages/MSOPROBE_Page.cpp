#include "pages/MSOPROBE_Page.h"

#include "pages/MsoPageStrings.h"

#include "controls/FillGradientRect.h"
#include "controls/FlatButton.h"
#include "controls/SystemColors.h"
#include "kit/SignalLabel.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "store/SharedMemControlHandle.h"

#include <QPainter>

#include <algorithm>

using namespace corvanta;

namespace ids = MsoPageStrings;

namespace {

constexpr int kButtonHeight = 24;
constexpr int kButtonTop = 20; // below the list
constexpr int kButtonMinWidth = 90;

} // namespace

MSOPROBE_Page::MSOPROBE_Page() {
    setObjectName(QStringLiteral("MSOPROBE_Page"));
    m_list = new CChannelListCtrl(this);
    m_list->setObjectName(QStringLiteral("Control%1").arg(IDC_PROBE_LIST));
    m_list->SetChannelCount(ChannelCount);
    // The instrument's code 1 (state 2) is a high level.
    m_list->SetHighLevelState(2);
    m_list->setShowGrid(true);
    connect(m_list, &CChannelListCtrl::listEditCommitted, this, [this] {
        m_apply->setEnabled(true);
        m_reload->setEnabled(true);
    });
    auto button = [this](int id) {
        auto* b = new CFlatButton(this);
        b->setObjectName(QStringLiteral("Control%1").arg(id));
        b->setAutoDefault(false);
        return b;
    };
    m_apply = button(IDC_APPLY);
    m_reload = button(IDC_RELOAD);
    m_valueType = button(IDC_VALUE_TYPE);
    m_triggerSource = button(IDC_TRIGGER_SOURCE);
    m_reset = button(IDC_RESET_TRIGGERS);
    connect(m_apply, &QPushButton::clicked, this, &MSOPROBE_Page::OnApply);
    connect(m_reload, &QPushButton::clicked, this, &MSOPROBE_Page::ReloadProbeList);
    connect(m_valueType, &QPushButton::clicked, this, &MSOPROBE_Page::nextValueType);
    connect(m_triggerSource, &QPushButton::clicked, this, &MSOPROBE_Page::nextTriggerSource);
    connect(m_reset, &QPushButton::clicked, m_list, &CChannelListCtrl::ResetTriggers);
    m_apply->setEnabled(false);
    m_reload->setEnabled(false);
    loadTexts();
}

MSOPROBE_Page::~MSOPROBE_Page() = default;

void MSOPROBE_Page::SetThisDeviceApp(CVemora_MApp* device) {
    m_dev = MsoPageDevice(device);
    m_list->SetLanguageBundle(m_dev.bundle());
    m_list->SetChannelFilter([this](int channel) { return m_dev.channelAllowed(channel); });
    loadTexts();
}

QString MSOPROBE_Page::text(unsigned int id) const {
    return ids::text(m_dev.block(), id);
}

void MSOPROBE_Page::loadTexts() {
    setCaption(text(ids::IdsProbeCaption));
    m_apply->setText(text(ids::IdsApply));
    m_reload->setText(text(ids::IdsReload));
    m_reset->setText(text(ids::IdsResetTriggers));
    const int type = m_list->GetValueType();
    m_valueType->setText(text(ids::IdsValueTypeFirst + static_cast<unsigned>(std::clamp(type, 0, 3))));
    m_images = ids::statePictures(m_dev.block());
    m_list->SetImageList(&m_images);
    UpdateTriggerSourceControls();
    layoutControls();
}

QWidget* MSOPROBE_Page::GetDlgItem(int id) const {
    switch (id) {
    case IDC_PROBE_LIST:
        return m_list;
    case IDC_APPLY:
        return m_apply;
    case IDC_RELOAD:
        return m_reload;
    case IDC_TRIGGER_SOURCE:
        return m_triggerSource;
    case IDC_VALUE_TYPE:
        return m_valueType;
    case IDC_RESET_TRIGGERS:
        return m_reset;
    default:
        return nullptr;
    }
}

bool MSOPROBE_Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    loadTexts();
    FillProbeList(1);
    return true;
}

bool MSOPROBE_Page::OnSetActive() {
    ReloadProbeList();
    return PropertyPage::OnSetActive();
}

bool MSOPROBE_Page::OnKillActive() {
    if (!m_list->IsModified())
        return true;
    // Yes drops the changes (the next activation reloads the list).
    return pagebox::question(this, pagebox::questionText(m_dev.bundle(), ids::IdsLeaveWithChanges));
}

QSize MSOPROBE_Page::templateSize() const {
    return {FirstChannelColumn * 100 + ChannelCount * ChannelColumnWidth + 30, 300};
}

int MSOPROBE_Page::ChannelToColumn(int channel) {
    return CChannelListCtrl::ChannelToColumnFor(ChannelCount, channel);
}

int MSOPROBE_Page::ClockEdgeState(int code) {
    // The instrument clocks on the falling edge for code 3 and on the rising edge otherwise.
    if (code == 3)
        return 5;
    if (code == 4)
        return 4;
    return CChannelListCtrl::TriggerTypeToCellState(code);
}

int MSOPROBE_Page::GetUnderBusChildAmount(const std::vector<SignalLabel*>& labels, const SignalLabel* bus) {
    return static_cast<int>(std::count_if(labels.begin(), labels.end(), [bus](const SignalLabel* l) {
        return l != nullptr && l->IsBusMember && l->pBus == bus;
    }));
}

// ---- Filling -------------------------------------------------------------------------------------

QString MSOPROBE_Page::rowName(const SignalLabel* label) const {
    const QString name = QString::fromStdString(label->Name);
    const SharedMemControlHandle* handle = m_dev.block();
    if (label->SketchName == 1 || handle == nullptr)
        return name;
    return QString::fromStdString(handle->strSketchName) + QLatin1Char('\\') + name;
}

int MSOPROBE_Page::addRow(const QString& name, int kind, int source, int busRow, int bitIndex, int bitNumber,
                          int channel, bool expanded, SignalLabel* label) {
    const int row = m_list->AddRow(name, QStringLiteral("0"));
    ChannelListRowInfo info;
    info.Kind = kind;
    info.Source = source;
    info.BusRow = busRow;
    info.BitIndex = bitIndex;
    info.BitNumber = bitNumber;
    info.Channel = channel;
    info.Expanded = expanded ? 1 : 0;
    m_list->SetRowInfo(row, info);
    m_list->SetRowSignal(row, label);
    const COLORREF text = systemColor(SystemColor::WindowText);
    const COLORREF back = systemColor(SystemColor::Window);
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->SetCellStyle(row, column, text, back,
                             column < CChannelListCtrl::TriggerColumn ? CChannelListCtrl::CellText
                                                                      : CChannelListCtrl::CellState);
    return row;
}

void MSOPROBE_Page::showState(int row, int column, int state) {
    if (column >= 0 && column < m_list->columnCount())
        m_list->SetItemText(row, column, QString::number(state));
}

void MSOPROBE_Page::FillProbeList(int withColumns) {
    m_list->SetUpdating(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    if (withColumns && m_list->columnCount() == 0) {
        m_list->SetColumns(text(ids::IdsProbeColumns));
        for (int j = 0; j < ChannelCount; ++j)
            m_list->AddColumn(QString::number(8 - j % 9), ChannelColumnWidth);
    }
    m_list->SetExtClockInUse(m_dev.extClockMode());
    m_list->SetTriggerSource(m_dev.get(MsoPageDevice::TriggerSource));
    UpdateTriggerSourceControls();
    if (!m_dev.lockSignals(FreeMutexWaitMs))
        return; // no rows; the list stays frozen until a fill succeeds

    const std::vector<SignalLabel*>& labels = *m_dev.signals();
    for (SignalLabel* label : labels) {
        if (label == nullptr || label->IsBusMember || !m_dev.signalAllowed(label))
            continue;
        const int source = label->Class;
        if (label->IsBus) {
            const int bus = addRow(rowName(label), CChannelListCtrl::RowBus, source, -1, -1, -1, -1,
                                   source == CChannelListCtrl::SourceLogic, label);
            if (source != CChannelListCtrl::SourceLogic) {
                m_list->SetItemText(bus, CChannelListCtrl::AttributeColumn, QStringLiteral("DSO"));
                showState(bus, CChannelListCtrl::TriggerColumn,
                          CChannelListCtrl::TriggerTypeToCellState(m_dev.get(MsoPageDevice::AnalogTriggerSet)));
                continue;
            }
            m_list->SetItemText(bus, CChannelListCtrl::AttributeColumn, QStringLiteral("Bus"));
            m_list->SetCellStyle(bus, CChannelListCtrl::TriggerColumn, static_cast<COLORREF>(-1),
                                 static_cast<COLORREF>(-1), CChannelListCtrl::CellPattern);
            for (int k = 0;; ++k) {
                const auto member = std::find_if(labels.begin(), labels.end(), [&](const SignalLabel* l) {
                    return l != nullptr && l->IsBusMember && l->pBus == label && m_dev.signalAllowed(l) &&
                           l->BitIndex == k;
                });
                if (member == labels.end())
                    break;
                SignalLabel* bit = *member;
                const int channel = bit->Enable && bit->Source < ChannelCount ? bit->Source : -1;
                const int row = addRow(rowName(bit), CChannelListCtrl::RowBit, bit->Class, bus, bit->BitIndex,
                                       bit->BitIndex, channel, false, bit);
                if (channel >= 0) {
                    const int state = CChannelListCtrl::TriggerTypeToCellState(m_dev.logicTriggerCode(channel));
                    showState(row, CChannelListCtrl::TriggerColumn, state);
                    showState(row, ChannelToColumn(channel), state);
                    showState(bus, ChannelToColumn(channel), state);
                }
            }
            m_list->RenumberBusBits(bus);
            m_list->UpdateBusPatternText(bus);
            continue;
        }
        const int row =
            addRow(rowName(label), CChannelListCtrl::RowSignal, source, -1, -1, -1, label->Source, false, label);
        m_list->SetItemText(row, CChannelListCtrl::AttributeColumn, QStringLiteral("Normal"));
        if (source == CChannelListCtrl::SourceLogic && label->Source >= 0 && label->Source < ChannelCount) {
            const int state = CChannelListCtrl::TriggerTypeToCellState(m_dev.logicTriggerCode(label->Source));
            showState(row, CChannelListCtrl::TriggerColumn, state);
            showState(row, ChannelToColumn(label->Source), state);
        }
    }
    const int trigger = addRow(QStringLiteral("EXT Trigger In"), CChannelListCtrl::RowSignal,
                               CChannelListCtrl::SourceExtTrigger, -1, -1, -1, -1, false, nullptr);
    m_list->SetItemText(trigger, CChannelListCtrl::AttributeColumn, QStringLiteral("Trigger In"));
    showState(trigger, CChannelListCtrl::TriggerColumn,
              CChannelListCtrl::TriggerTypeToCellState(m_dev.get(MsoPageDevice::ExtTriggerSet)));
    const int clock = addRow(QStringLiteral("EXT Clock"), CChannelListCtrl::RowSignal, CChannelListCtrl::SourceExtClock,
                             -1, -1, -1, -1, false, nullptr);
    m_list->SetItemText(clock, CChannelListCtrl::AttributeColumn, QStringLiteral("Ext Clock In"));
    const int edge = ClockEdgeState(m_dev.get(MsoPageDevice::ExtClockEdgeSet));
    showState(clock, CChannelListCtrl::TriggerColumn, edge);
    showState(clock, FirstChannelColumn, edge);

    m_list->SetUpdating(false);
    ClearModified();
    m_dev.unlockSignals();
    if (!withColumns)
        m_list->viewport()->update();
}

void MSOPROBE_Page::ReloadProbeList() {
    m_list->DeleteAllRows();
    FillProbeList(0);
}

void MSOPROBE_Page::ClearModified() {
    m_list->ClearModified();
    m_apply->setEnabled(false);
    m_reload->setEnabled(false);
}

void MSOPROBE_Page::UpdateTriggerSourceControls() {
    const int source = m_list->GetTriggerSource();
    if (source < 0 || source > 2) {
        m_list->SetTriggerActive(false, false, false);
        return;
    }
    m_list->SetTriggerActive(source == 0, source == 1, source == 2);
    m_triggerSource->setText(text(ids::IdsSourceFirst + static_cast<unsigned>(source)));
}

// ---- Apply ---------------------------------------------------------------------------------------

void MSOPROBE_Page::applyLogicRow(SignalLabel* label, int channel, int state, int labelCount) {
    auto applicable = [labelCount](int c) { return c >= 0 && c < labelCount && c < ChannelCount; };
    if (label == nullptr)
        return;
    if (channel < 0) {
        const int old = label->Source;
        if (applicable(old) && m_dev.setSignalEnable(label, false)) {
            m_dev.setLogicTriggerCode(old, 0);
            m_dev.setSignalChannel(label, -1);
        }
        return;
    }
    if (!applicable(channel) || !m_dev.setSignalEnable(label, true))
        return;
    m_dev.setSignalChannel(label, channel);
    if (state >= 0)
        m_dev.setLogicTriggerCode(channel, state - 1);
}

void MSOPROBE_Page::OnApply() {
    // The labels change under the signal list's lock: views and the finder read them under it.
    if (!m_dev.lockSignals(FreeMutexWaitMs))
        return;
    const std::vector<SignalLabel*>& labels = *m_dev.signals();
    const int labelCount = static_cast<int>(labels.size());
    auto stateAt = [this](int row, int column) {
        QString t;
        int n = 0;
        m_list->GetCellValue(row, column, t, n);
        return n;
    };
    for (int row = 0; row < m_list->rowCount(); ++row) {
        ChannelListRowInfo info;
        if (!m_list->GetRowInfo(row, info))
            continue;
        if (info.Source == CChannelListCtrl::SourceLogic &&
            (info.Kind == CChannelListCtrl::RowSignal || info.Kind == CChannelListCtrl::RowBit)) {
            const int state = info.Channel >= 0 ? stateAt(row, ChannelToColumn(info.Channel)) : 0;
            applyLogicRow(info.Signal, info.Channel, state, labelCount);
        } else if (info.Source == CChannelListCtrl::SourceAnalog) {
            const int s = stateAt(row, CChannelListCtrl::TriggerColumn);
            if (s < 0)
                continue;
            m_dev.set(MsoPageDevice::AnalogTriggerSet, s - 1);
            const bool on = s != 0;
            m_dev.setSignalEnable(info.Signal, on);
            for (SignalLabel* member : labels)
                if (member != nullptr && member->IsBusMember && member->pBus == info.Signal &&
                    member->Class == CChannelListCtrl::SourceAnalog)
                    m_dev.setSignalEnable(member, on);
        } else if (info.Source == CChannelListCtrl::SourceExtTrigger) {
            const int s = stateAt(row, CChannelListCtrl::TriggerColumn);
            if (s >= 0)
                m_dev.set(MsoPageDevice::ExtTriggerSet, s - 1);
        } else if (info.Source == CChannelListCtrl::SourceLogic && info.Kind == CChannelListCtrl::RowBus &&
                   !info.Expanded) {
            if (const auto* members = m_list->GetRowStringList(row))
                for (const ChannelListRowInfo& member : *members) {
                    const int state = member.Channel >= 0 ? stateAt(row, ChannelToColumn(member.Channel)) : 0;
                    applyLogicRow(member.Signal, member.Channel, state, labelCount);
                }
        }
    }
    m_dev.unlockSignals();
    m_dev.set(MsoPageDevice::TriggerSource, m_list->GetTriggerSource());
    m_dev.reprogram();
    m_dev.refreshSignalTrees();
    m_dev.refreshNormalPage();
    ClearModified();
}

// ---- Buttons -------------------------------------------------------------------------------------

void MSOPROBE_Page::nextValueType() {
    const int type = m_list->GetValueType();
    const int next = type >= 0 && type <= 2 ? type + 1 : 0;
    m_list->SetValueType(next);
    m_valueType->setText(text(ids::IdsValueTypeFirst + static_cast<unsigned>(next)));
    m_list->viewport()->update();
}

void MSOPROBE_Page::nextTriggerSource() {
    const int source = m_list->GetTriggerSource();
    m_list->SetTriggerSource(source >= 0 && source < 2 ? source + 1 : 0);
    UpdateTriggerSourceControls();
    m_list->SetModified();
    m_list->viewport()->update();
}

// ---- Layout --------------------------------------------------------------------------------------

void MSOPROBE_Page::layoutControls() {
    const QRect client = rect();
    QRect listRect = client;
    if (client.height() > ButtonStrip)
        listRect.setBottom(client.bottom() - ButtonStrip);
    m_list->setGeometry(listRect);
    int x = ButtonGap;
    const int y = listRect.bottom() + 1 + kButtonTop;
    for (CFlatButton* b : {m_apply, m_reload, m_valueType, m_triggerSource, m_reset}) {
        const int width = std::max(kButtonMinWidth, b->fontMetrics().horizontalAdvance(b->text()) + 24);
        b->setGeometry(x, y, width, kButtonHeight);
        x += width + ButtonGap;
    }
    update();
}

void MSOPROBE_Page::resizeEvent(QResizeEvent* event) {
    PropertyPage::resizeEvent(event);
    layoutControls();
}

void MSOPROBE_Page::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    FillGradientRect(&dc, rect(), systemColor(SystemColor::ButtonHighlight), systemColor(SystemColor::ButtonShadow),
                     true);
}

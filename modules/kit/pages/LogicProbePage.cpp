/*
 * Shows a logic device's signals, buses, bus bits and its external trigger and clock inputs as
 * rows of a channel list. The user changes wiring and trigger states there, and those changes
 * reach the device only on Apply. A fill runs under the device's signal lock: it makes the columns
 * once, gives each row its row info and label, and writes states into the trigger and channel
 * columns. Apply walks the rows under the same lock, sends logic rows to applyLogicRow and other
 * classes to the model, and releases the lock before reprogramming and refreshing.
 * InstrumentProbeDevice answers the device calls shared by every instrument by forwarding them to
 * its page device.
 */
#include "kit/pages/LogicProbePage.h"

#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/DevicePageStrings.h"
#include "kit/pages/PageMessageBox.h"

#include "controls/FillGradientRect.h"
#include "controls/FlatButton.h"
#include "controls/SystemColors.h"
#include "kit/InstrumentModule.h"
#include "kit/ModuleHost.h"
#include "kit/SignalLabel.h"
#include "kit/pages/InstrumentPageDevice.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"

#include <QPainter>

#include <algorithm>

namespace corvanta {

namespace {

// Button row geometry in pixels: each button is kButtonHeight high and at least kButtonMinWidth
// wide, and the row starts kButtonTop below the list.
constexpr int kButtonHeight = 24;
constexpr int kButtonTop = 20; // below the list
constexpr int kButtonMinWidth = 90;

} // namespace

CLogicProbePage::CLogicProbePage(int channels, int sources, int highLevelState)
    : m_channels(channels), m_sources(sources) {
    // The list's object name follows the same "Control<id>" pattern as the buttons, matching the
    // ids GetDlgItem answers.
    m_list = new CChannelListCtrl(this);
    m_list->setObjectName(QStringLiteral("Control%1").arg(IDC_PROBE_LIST));
    m_list->SetChannelCount(channels);
    m_list->SetHighLevelState(highLevelState);
    m_list->setShowGrid(true);
    // Any committed edit makes both Apply and Reload usable; ClearModified turns them off again
    // after a fill or an apply.
    connect(m_list, &CChannelListCtrl::listEditCommitted, this, [this] {
        m_apply->setEnabled(true);
        m_reload->setEnabled(true);
    });
    auto button = [this](int id) {
        auto* b = new CFlatButton(this);
        b->setObjectName(QStringLiteral("Control%1").arg(id));
        // Not auto-default, so a focused button does not become the page's default button for
        // Enter.
        b->setAutoDefault(false);
        return b;
    };
    m_apply = button(IDC_APPLY);
    m_reload = button(IDC_RELOAD);
    m_valueType = button(IDC_VALUE_TYPE);
    m_triggerSource = button(IDC_TRIGGER_SOURCE);
    m_reset = button(IDC_RESET_TRIGGERS);
    connect(m_apply, &QPushButton::clicked, this, &CLogicProbePage::OnApply);
    connect(m_reload, &QPushButton::clicked, this, &CLogicProbePage::ReloadProbeList);
    connect(m_valueType, &QPushButton::clicked, this, &CLogicProbePage::nextValueType);
    connect(m_triggerSource, &QPushButton::clicked, this, &CLogicProbePage::nextTriggerSource);
    // Reset acts on the list's cells only; nothing goes to the device until Apply.
    connect(m_reset, &QPushButton::clicked, m_list, &CChannelListCtrl::ResetTriggers);
    // Both start disabled because the list does not differ from the device until an edit.
    m_apply->setEnabled(false);
    m_reload->setEnabled(false);
}

CLogicProbePage::~CLogicProbePage() = default;

void CLogicProbePage::setDevice(ProbePageDevice* device) {
    m_device = device;
    m_list->SetLanguageBundle(device ? device->bundle() : nullptr);
    // The filter reads m_device each time it is called, so it follows later setDevice calls; with
    // no device every channel is refused.
    m_list->SetChannelFilter([this](int channel) { return m_device && m_device->channelAllowed(channel); });
    // The texts and state pictures come from the device's block and bundle, so they are reloaded
    // for the new device.
    loadTexts();
}

QString CLogicProbePage::text(unsigned int id) const {
    return devicepage::text(m_device ? m_device->block() : nullptr, id);
}

void CLogicProbePage::loadTexts() {
    setCaption(text(IdsCaption));
    m_apply->setText(text(IdsApply));
    m_reload->setText(text(IdsReload));
    m_reset->setText(text(IdsResetTriggers));
    const int type = m_list->GetValueType();
    // The clamp keeps the id among the four value-type names: a stray type 7 shows the name at
    // IdsValueTypeFirst + 3.
    m_valueType->setText(text(IdsValueTypeFirst + static_cast<unsigned>(std::clamp(type, 0, 3))));
    m_images = devicepage::statePictures(m_device ? m_device->block() : nullptr);
    // The list gets a pointer to m_images, so the pictures are kept in the page rather than in a
    // temporary.
    m_list->SetImageList(&m_images);
    // The trigger source button's text and the active trigger columns follow the list's current
    // source.
    UpdateTriggerSourceControls();
    layoutControls();
}

// Maps the dialog's control ids to the page's widgets; an unknown id gives null.
QWidget* CLogicProbePage::GetDlgItem(int id) const {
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

bool CLogicProbePage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    loadTexts();
    // withColumns 1, so the first fill also creates the columns.
    FillProbeList(1);
    return true;
}

bool CLogicProbePage::OnSetActive() {
    // Every activation rebuilds the rows from the device, so edits left behind by answering Yes in
    // OnKillActive are dropped here.
    ReloadProbeList();
    return PropertyPage::OnSetActive();
}

bool CLogicProbePage::OnKillActive() {
    // An unchanged list lets the page be left without asking; otherwise only Yes lets it go.
    if (!m_list->IsModified())
        return true;
    // Yes drops the changes (the next activation reloads the list).
    return pagebox::question(this, pagebox::questionText(m_device ? m_device->bundle() : nullptr, IdsLeaveWithChanges));
}

QSize CLogicProbePage::templateSize() const {
    // 100 px for each column before the channels, ChannelColumnWidth per channel and 30 spare;
    // e.g. 16 channels give 3*100 + 16*20 + 30 = 650 wide by 300 high.
    return {FirstChannelColumn * 100 + m_channels * ChannelColumnWidth + 30, 300};
}

int CLogicProbePage::ChannelToColumn(int channel) const {
    return CChannelListCtrl::ChannelToColumnFor(m_channels, channel);
}

int CLogicProbePage::GetUnderBusChildAmount(const std::vector<SignalLabel*>& labels, const SignalLabel* bus) {
    // Counts non-null labels flagged as bus members whose pBus is this bus; unlike the fill, it
    // does not check signalAllowed.
    return static_cast<int>(std::count_if(labels.begin(), labels.end(), [bus](const SignalLabel* l) {
        return l != nullptr && l->IsBusMember && l->pBus == bus;
    }));
}

// ---- Filling -------------------------------------------------------------------------------------

QString CLogicProbePage::rowName(const SignalLabel* label) const {
    const QString name = QString::fromStdString(label->Name);
    const SharedMemControlHandle* handle = m_device ? m_device->block() : nullptr;
    // A label with SketchName 1, or any label without a control block, keeps its bare name; others
    // get the block's sketch name and a backslash, e.g. sketch "S" and name "D0" give "S\D0".
    if (label->SketchName == 1 || handle == nullptr)
        return name;
    return QString::fromStdString(handle->strSketchName) + QLatin1Char('\\') + name;
}

int CLogicProbePage::addRow(const QString& name, int kind, int source, int busRow, int bitIndex, int bitNumber,
                            int channel, bool expanded, SignalLabel* label) {
    // Each row starts with "0" as its second text; the row info records kind, class, owning bus
    // row, bit and channel, which OnApply reads back.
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
    const COLORREF textColor = systemColor(SystemColor::WindowText);
    const COLORREF back = systemColor(SystemColor::Window);
    // Columns left of TriggerColumn hold text (name, attribute); the trigger column and every
    // channel column hold state cells.
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->SetCellStyle(row, column, textColor, back,
                             column < CChannelListCtrl::TriggerColumn ? CChannelListCtrl::CellText
                                                                      : CChannelListCtrl::CellState);
    return row;
}

void CLogicProbePage::showState(int row, int column, int state) {
    // A column outside the list is ignored, so nothing is written there.
    if (column >= 0 && column < m_list->columnCount())
        m_list->SetItemText(row, column, QString::number(state));
}

int CLogicProbePage::stateAt(int row, int column) const {
    QString t;
    int n = 0;
    // GetCellValue fills both a text and a number; only the number is the state, and it stays 0
    // when nothing is read.
    m_list->GetCellValue(row, column, t, n);
    return n;
}

void CLogicProbePage::FillProbeList(int withColumns) {
    // Freezes the list while rows are added; every way out below unfreezes it except the failed
    // lock.
    m_list->SetUpdating(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    // Columns are built only when asked for and none exist yet; reloads pass 0 and keep the ones
    // already there.
    if (withColumns && m_list->columnCount() == 0) {
        m_list->SetColumns(text(IdsColumns));
        for (int j = 0; j < m_channels; ++j)
            m_list->AddColumn(QString::number(8 - j % 9), ChannelColumnWidth);
    }
    // Without a device only the columns appear.
    if (m_device == nullptr) {
        m_list->SetUpdating(false);
        return;
    }
    // The device's clock mode and trigger source go into the list before any row, so the trigger
    // controls match the device.
    m_list->SetExtClockInUse(m_device->extClockMode());
    m_list->SetTriggerSource(m_device->triggerSource());
    UpdateTriggerSourceControls();
    if (!m_device->lockSignals(m_freeMutexWaitMs))
        return; // no rows; the list stays frozen until a fill succeeds

    // Labels are used in place, not copied, and only while the lock is held.
    const std::vector<SignalLabel*>& labels = *m_device->signals();
    for (SignalLabel* label : labels) {
        // Bus members are skipped here and added below under their bus; disallowed labels get no
        // row at all.
        if (label == nullptr || label->IsBusMember || !m_device->signalAllowed(label))
            continue;
        const int source = label->Class;
        if (label->IsBus) {
            // A logic bus row is expanded and its bits become their own rows; a bus of another
            // class stays collapsed and is left to fillOtherBus.
            const int bus = addRow(rowName(label), CChannelListCtrl::RowBus, source, -1, -1, -1, -1,
                                   source == CChannelListCtrl::SourceLogic, label);
            if (source != CChannelListCtrl::SourceLogic) {
                fillOtherBus(bus, label);
                continue;
            }
            m_list->SetItemText(bus, CChannelListCtrl::AttributeColumn, QStringLiteral("Bus"));
            // The bus's trigger cell becomes a pattern cell, whose text UpdateBusPatternText sets
            // once the bits are in.
            m_list->SetCellStyle(bus, CChannelListCtrl::TriggerColumn, static_cast<COLORREF>(-1),
                                 static_cast<COLORREF>(-1), CChannelListCtrl::CellPattern);
            // Bits are looked up by BitIndex 0, 1, 2, ..., and the first missing index ends the
            // bus: allowed bits 0, 1 and 3 give rows for 0 and 1 only. Each lookup scans the whole
            // label list.
            for (int k = 0;; ++k) {
                const auto member = std::find_if(labels.begin(), labels.end(), [&](const SignalLabel* l) {
                    return l != nullptr && l->IsBusMember && l->pBus == label && m_device->signalAllowed(l) &&
                           l->BitIndex == k;
                });
                if (member == labels.end())
                    break;
                SignalLabel* bit = *member;
                // A bit gets its Source as channel only when it is enabled and the Source is below
                // the channel count; otherwise -1 and no state is shown.
                const int channel = bit->Enable && bit->Source < m_channels ? bit->Source : -1;
                const int row = addRow(rowName(bit), CChannelListCtrl::RowBit, bit->Class, bus, bit->BitIndex,
                                       bit->BitIndex, channel, false, bit);
                if (channel >= 0) {
                    // The device's trigger code becomes a cell state shown in three places: the
                    // bit's trigger cell, its channel column, and the same channel column of the
                    // bus row.
                    const int state = CChannelListCtrl::TriggerTypeToCellState(m_device->logicTriggerCode(channel));
                    showState(row, CChannelListCtrl::TriggerColumn, state);
                    showState(row, ChannelToColumn(channel), state);
                    showState(bus, ChannelToColumn(channel), state);
                }
            }
            m_list->RenumberBusBits(bus);
            m_list->UpdateBusPatternText(bus);
            continue;
        }
        // A plain signal's channel is its Source as stored; states are shown only for logic
        // signals whose Source is an existing channel.
        const int row =
            addRow(rowName(label), CChannelListCtrl::RowSignal, source, -1, -1, -1, label->Source, false, label);
        m_list->SetItemText(row, CChannelListCtrl::AttributeColumn, QStringLiteral("Normal"));
        if (source == CChannelListCtrl::SourceLogic && label->Source >= 0 && label->Source < m_channels) {
            const int state = CChannelListCtrl::TriggerTypeToCellState(m_device->logicTriggerCode(label->Source));
            showState(row, CChannelListCtrl::TriggerColumn, state);
            showState(row, ChannelToColumn(label->Source), state);
        }
    }
    // Two fixed rows follow all the signals: the external trigger input, showing the device's
    // trigger code, and the external clock.
    const int trigger = addRow(QStringLiteral("EXT Trigger In"), CChannelListCtrl::RowSignal,
                               CChannelListCtrl::SourceExtTrigger, -1, -1, -1, -1, false, nullptr);
    m_list->SetItemText(trigger, CChannelListCtrl::AttributeColumn, QStringLiteral("Trigger In"));
    showState(trigger, CChannelListCtrl::TriggerColumn,
              CChannelListCtrl::TriggerTypeToCellState(m_device->extTriggerCode()));
    const int clock = addRow(QStringLiteral("EXT Clock"), CChannelListCtrl::RowSignal, CChannelListCtrl::SourceExtClock,
                             -1, -1, -1, -1, false, nullptr);
    m_list->SetItemText(clock, CChannelListCtrl::AttributeColumn, QStringLiteral("Ext Clock In"));
    // extClockState is already a cell state, so it is shown without conversion, in the trigger
    // cell and the first channel column.
    const int edge = m_device->extClockState();
    showState(clock, CChannelListCtrl::TriggerColumn, edge);
    showState(clock, FirstChannelColumn, edge);

    m_list->SetUpdating(false);
    // A fresh fill matches the device, so the modified flag and the Apply and Reload buttons are
    // reset before the lock is released.
    ClearModified();
    m_device->unlockSignals();
    // Reloads (withColumns 0) repaint the viewport themselves.
    if (!withColumns)
        m_list->viewport()->update();
}

void CLogicProbePage::ReloadProbeList() {
    // Only rows are deleted; the columns stay and FillProbeList(0) rebuilds the rows.
    m_list->DeleteAllRows();
    FillProbeList(0);
}

void CLogicProbePage::ClearModified() {
    m_list->ClearModified();
    m_apply->setEnabled(false);
    m_reload->setEnabled(false);
}

void CLogicProbePage::UpdateTriggerSourceControls() {
    const int source = m_list->GetTriggerSource();
    // A source outside 0..m_sources-1 turns every trigger column off and leaves the button's text
    // as it was.
    if (source < 0 || source >= m_sources) {
        m_list->SetTriggerActive(false, false, false);
        return;
    }
    // The mixed-signal instrument's sources are logic, analog and external; a device with two has
    // logic and external.
    const bool external = m_sources == 2 ? source == 1 : source == 2;
    // With 3 sources: 0 is logic, 1 analog and 2 external. With 2 sources: 0 is logic, 1 external,
    // and there is no analog.
    m_list->SetTriggerActive(source == 0, m_sources > 2 && source == 1, external);
    m_triggerSource->setText(sourceText(source));
}

// ---- Apply ---------------------------------------------------------------------------------------

void CLogicProbePage::applyLogicRow(SignalLabel* label, int channel, int state, int labelCount) {
    // A channel is usable only when it is non-negative and below both the label count and the
    // channel count.
    auto applicable = [this, labelCount](int c) { return c >= 0 && c < labelCount && c < m_channels; };
    if (label == nullptr)
        return;
    // Unwiring happens only when the label's old channel is usable and disabling succeeds: that
    // channel's trigger code is cleared to 0 and the label's channel becomes -1. Otherwise nothing
    // changes.
    if (channel < 0) {
        const int old = label->Source;
        if (applicable(old) && m_device->setSignalEnable(label, false)) {
            m_device->setLogicTriggerCode(old, 0);
            m_device->setSignalChannel(label, -1);
        }
        return;
    }
    // Wiring happens only when the channel is usable and enabling the label succeeds.
    if (!applicable(channel) || !m_device->setSignalEnable(label, true))
        return;
    m_device->setSignalChannel(label, channel);
    if (state >= 0)
        m_device->setLogicTriggerCode(channel, state - 1);
}

void CLogicProbePage::OnApply() {
    // The labels change under the signal list's lock: views and the finder read them under it.
    if (m_device == nullptr || !m_device->lockSignals(m_freeMutexWaitMs))
        return;
    // The label count is taken once under the lock and bounds every channel written below.
    const int labelCount = static_cast<int>(m_device->signals()->size());
    for (int row = 0; row < m_list->rowCount(); ++row) {
        ChannelListRowInfo info;
        // Rows without row info are skipped.
        if (!m_list->GetRowInfo(row, info))
            continue;
        if (info.Source == CChannelListCtrl::SourceLogic &&
            (info.Kind == CChannelListCtrl::RowSignal || info.Kind == CChannelListCtrl::RowBit)) {
            // A logic row's state is read from its own channel column; an unwired row passes 0,
            // which the unwiring path does not use.
            const int state = info.Channel >= 0 ? stateAt(row, ChannelToColumn(info.Channel)) : 0;
            applyLogicRow(info.Signal, info.Channel, state, labelCount);
        } else if (info.Source == CChannelListCtrl::SourceExtTrigger) {
            const int s = stateAt(row, CChannelListCtrl::TriggerColumn);
            // The external trigger's code is its state - 1, written only for a non-negative state.
            if (s >= 0)
                m_device->setExtTriggerCode(s - 1);
        } else if (info.Source == CChannelListCtrl::SourceLogic && info.Kind == CChannelListCtrl::RowBus &&
                   !info.Expanded) {
            if (const auto* members = m_list->GetRowStringList(row))
                for (const ChannelListRowInfo& member : *members) {
                    const int state = member.Channel >= 0 ? stateAt(row, ChannelToColumn(member.Channel)) : 0;
                    applyLogicRow(member.Signal, member.Channel, state, labelCount);
                }
        } else if (info.Source != CChannelListCtrl::SourceLogic && info.Source != CChannelListCtrl::SourceExtClock) {
            applyOtherRow(row, info);
        }
    }
    // The lock is released before the trigger source is written, the device is reprogrammed and
    // the other views are told.
    m_device->unlockSignals();
    m_device->setTriggerSource(m_list->GetTriggerSource());
    m_device->reprogram();
    m_device->refreshSignalTrees();
    m_device->refreshNormalPage();
    ClearModified();
}

// ---- Buttons -------------------------------------------------------------------------------------

void CLogicProbePage::nextValueType() {
    const int type = m_list->GetValueType();
    // Cycles 0, 1, 2, 3, 0; any value outside 0..3 restarts at 0.
    const int next = type >= 0 && type <= 2 ? type + 1 : 0;
    m_list->SetValueType(next);
    m_valueType->setText(text(IdsValueTypeFirst + static_cast<unsigned>(next)));
    m_list->viewport()->update();
}

void CLogicProbePage::nextTriggerSource() {
    const int source = m_list->GetTriggerSource();
    // Steps through 0..m_sources-1 and wraps, e.g. with 3 sources 0, 1, 2, 0; a negative source
    // starts at 0.
    m_list->SetTriggerSource(source >= 0 && source < m_sources - 1 ? source + 1 : 0);
    UpdateTriggerSourceControls();
    // A source change only marks the list modified; it reaches the device on Apply.
    m_list->SetModified();
    m_list->viewport()->update();
}

// ---- Layout --------------------------------------------------------------------------------------

void CLogicProbePage::layoutControls() {
    const QRect client = rect();
    QRect listRect = client;
    // When the client area is no taller than the strip, the list keeps all of it.
    if (client.height() > ButtonStrip)
        listRect.setBottom(client.bottom() - ButtonStrip);
    m_list->setGeometry(listRect);
    int x = ButtonGap;
    const int y = listRect.bottom() + 1 + kButtonTop;
    for (CFlatButton* b : {m_apply, m_reload, m_valueType, m_triggerSource, m_reset}) {
        // Each button is its text width plus 24, but at least 90; e.g. a 100 px text gives 124,
        // and the next button starts 30 px after it.
        const int width = std::max(kButtonMinWidth, b->fontMetrics().horizontalAdvance(b->text()) + 24);
        b->setGeometry(x, y, width, kButtonHeight);
        x += width + ButtonGap;
    }
    update();
}

void CLogicProbePage::resizeEvent(QResizeEvent* event) {
    PropertyPage::resizeEvent(event);
    // Relayout after the base class has handled the resize.
    layoutControls();
}

void CLogicProbePage::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    // The page's background is a gradient from the button highlight to the button shadow colour;
    // the list and buttons paint over it.
    FillGradientRect(&dc, rect(), systemColor(SystemColor::ButtonHighlight), systemColor(SystemColor::ButtonShadow),
                     true);
}

} // namespace corvanta

// ---- The instruments' common answers ------------------------------------------------------------------

namespace corvanta {

SharedMemControlHandle* InstrumentProbeDevice::block() const {
    return m_page->block();
}

std::shared_ptr<const LanguageBundle> InstrumentProbeDevice::bundle() const {
    return m_page->bundle();
}

bool InstrumentProbeDevice::lockSignals(int timeoutMs) const {
    return m_page->lockSignals(timeoutMs);
}

void InstrumentProbeDevice::unlockSignals() const {
    m_page->unlockSignals();
}

const std::vector<SignalLabel*>* InstrumentProbeDevice::signals() const {
    return m_page->signals();
}

void InstrumentProbeDevice::setSignalChannel(SignalLabel* label, int channel) {
    InstrumentModule* module = m_page->module();
    // With no module or no label nothing is written.
    if (!module || !label)
        return;
    // The label's Source changes under the module's settings lock.
    std::lock_guard lock(module->SettingsMutex());
    label->Source = channel;
}

void InstrumentProbeDevice::reprogram() {
    m_page->reprogram();
}

void InstrumentProbeDevice::refreshSignalTrees() {
    // The refresh kind given at construction goes as the message's first parameter.
    ModuleHost::postToMainWindow(WMU_SIGNAL_TREES_REFRESH, m_treesRefresh, 0);
}

void InstrumentProbeDevice::refreshNormalPage() {
    // Without a module nothing is posted.
    if (InstrumentModule* module = m_page->module())
        ModuleHost::postTo(module->NormalPageWindow(), WMU_PAGE_REFRESH, 0, 0);
}

} // namespace corvanta

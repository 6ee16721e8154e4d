/*
 * Adapts the kit's logic probe page to the mixed-signal device. A private Device forwards each
 * probe-page query and change to an owned MsoPageDevice, and the page fills and applies the analog
 * channel's row itself. SetThisDeviceApp replaces that MsoPageDevice and registers the Device with
 * the page again. The analog row's trigger state is stored as the instrument's code, the state
 * minus one, and switches the analog bus and its analog members on or off together.
 */
#include "pages/MSOPROBE_Page.h"

#include "pages/MsoPageStrings.h"

#include "kit/SignalLabel.h"
#include "kit/pages/ChannelListCtrl.h"

using namespace corvanta;

// The probe page's view of the mixed-signal device: its page device's answers.
class MSOPROBE_Page::Device : public InstrumentProbeDevice {
public:
    // The base gets the address of the member dev; SetThisDeviceApp assigns into that same member,
    // so the address the base holds does not change.
    Device() : InstrumentProbeDevice(&dev) {}

    bool signalAllowed(const SignalLabel* label) const override { return dev.signalAllowed(label); }
    bool channelAllowed(int channel) const override { return dev.channelAllowed(channel); }
    bool setSignalEnable(SignalLabel* label, bool on) override { return dev.setSignalEnable(label, on); }
    int logicTriggerCode(int channel) const override { return dev.logicTriggerCode(channel); }
    void setLogicTriggerCode(int channel, int code) override { dev.setLogicTriggerCode(channel, code); }
    int triggerSource() const override { return dev.get(MsoPageDevice::TriggerSource); }
    void setTriggerSource(int source) override { dev.set(MsoPageDevice::TriggerSource, source); }
    int extTriggerCode() const override { return dev.get(MsoPageDevice::ExtTriggerSet); }
    void setExtTriggerCode(int code) override { dev.set(MsoPageDevice::ExtTriggerSet, code); }
    // The stored edge code is turned into the clock row's cell state through ClockEdgeState, not
    // through the list's usual trigger conversion.
    int extClockState() const override { return ClockEdgeState(dev.get(MsoPageDevice::ExtClockEdgeSet)); }
    bool extClockMode() const override { return dev.extClockMode(); }

    MsoPageDevice dev;
};

MSOPROBE_Page::MSOPROBE_Page()
    : CLogicProbePage(ChannelCount, 3, 2), // the instrument's code 1 (state 2) is a high level
      m_device(std::make_unique<Device>()) {
    setObjectName(QStringLiteral("MSOPROBE_Page"));
    setDevice(m_device.get());
}

MSOPROBE_Page::~MSOPROBE_Page() = default;

void MSOPROBE_Page::SetThisDeviceApp(CVemora_MApp* device) {
    // Assignment into the existing member keeps the pointer given to the base in the constructor;
    // the Device is then registered with the page again.
    m_device->dev = MsoPageDevice(device);
    setDevice(m_device.get());
}

CVemora_MApp* MSOPROBE_Page::GetThisDeviceApp() const {
    return m_device->dev.app();
}

int MSOPROBE_Page::ClockEdgeState(int code) {
    // The instrument clocks on the falling edge for code 3 and on the rising edge otherwise.
    if (code == 3)
        return 5;
    if (code == 4)
        return 4;
    // Every other code takes the list's ordinary trigger-type conversion.
    return CChannelListCtrl::TriggerTypeToCellState(code);
}

QString MSOPROBE_Page::sourceText(int source) const {
    // Source names are consecutive ids: source 2 reads IdsSourceFirst + 2, that is 1106.
    return text(MsoPageStrings::IdsSourceFirst + static_cast<unsigned>(source));
}

void MSOPROBE_Page::fillOtherBus(int row, SignalLabel*) {
    // The analog bus's row is labelled DSO, and its trigger cell shows the stored analog trigger
    // code converted to a state.
    list()->SetItemText(row, CChannelListCtrl::AttributeColumn, QStringLiteral("DSO"));
    showState(row, CChannelListCtrl::TriggerColumn,
              CChannelListCtrl::TriggerTypeToCellState(m_device->dev.get(MsoPageDevice::AnalogTriggerSet)));
}

void MSOPROBE_Page::applyOtherRow(int row, const ChannelListRowInfo& info) {
    if (info.Source != CChannelListCtrl::SourceAnalog)
        return;
    const int s = stateAt(row, CChannelListCtrl::TriggerColumn);
    // A negative state leaves the device's settings untouched.
    if (s < 0)
        return;
    MsoPageDevice& dev = m_device->dev;
    // State 2 stores code 1; state 0, the off state, stores -1.
    dev.set(MsoPageDevice::AnalogTriggerSet, s - 1);
    const bool on = s != 0;
    dev.setSignalEnable(info.Signal, on);
    // Each signal that is a member of this row's bus and is itself analog follows the bus's
    // enable; null entries are skipped.
    for (SignalLabel* member : *dev.signals())
        if (member != nullptr && member->IsBusMember && member->pBus == info.Signal &&
            member->Class == CChannelListCtrl::SourceAnalog)
            dev.setSignalEnable(member, on);
}

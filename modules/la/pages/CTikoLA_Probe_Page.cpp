/*
 * Adapts the analyzer's page device to the kit's logic probe page. Device forwards each probe
 * question to an LaPageDevice it owns: signal and channel enables, the channels' trigger states,
 * the trigger source and the external clock. The page starts with a device over no analyzer, whose
 * answers are neutral, and SetThisDeviceApp swaps in one over the real analyzer.
 */
#include "la/pages/CTikoLA_Probe_Page.h"

#include "la/pages/LaPageDevice.h"

using namespace corvanta;

// The page's view of the analyzer (its page device); neutral answers without one.
class CTikoLA_Probe_Page::Device : public InstrumentProbeDevice {
public:
    explicit Device(CTiko_LAApp* app) : InstrumentProbeDevice(&dev, TreesRebuild), dev(app) {}

    bool signalAllowed(const SignalLabel* label) const override { return dev.signalAllowed(label); }
    bool channelAllowed(int channel) const override { return dev.channelAllowed(channel); }
    bool setSignalEnable(SignalLabel* label, bool on) override { return dev.setSignalEnable(label, on); }
    int logicTriggerCode(int channel) const override { return dev.triggerState(channel); }
    void setLogicTriggerCode(int channel, int code) override { dev.setTriggerState(channel, code); }
    int triggerSource() const override { return dev.get(LaPageDevice::TriggerSource); }
    void setTriggerSource(int source) override { dev.set(LaPageDevice::TriggerSource, source); }
    int extTriggerCode() const override { return dev.get(LaPageDevice::ExtTriggerSet); }
    void setExtTriggerCode(int code) override { dev.set(LaPageDevice::ExtTriggerSet, code); }
    // The edge as the settings page's edge list shows it.
    int extClockState() const override { return dev.get(LaPageDevice::ExtClockEdge) + 1; }
    bool extClockMode() const override { return dev.extClockMode(); }

    LaPageDevice dev;
};

CTikoLA_Probe_Page::CTikoLA_Probe_Page()
    : CLogicProbePage(ChannelCount, TriggerSources, HighLevelState), m_device(std::make_unique<Device>(nullptr)) {
    setObjectName(QStringLiteral("CTikoLA_Probe_Page"));
    setDevice(m_device.get());
}

CTikoLA_Probe_Page::~CTikoLA_Probe_Page() = default;

void CTikoLA_Probe_Page::SetThisDeviceApp(CTiko_LAApp* device) {
    // The old Device is replaced, so the kit page is pointed at the new one right away.
    m_device = std::make_unique<Device>(device);
    setDevice(m_device.get());
}

CTiko_LAApp* CTikoLA_Probe_Page::GetThisDeviceApp() const {
    return m_device->dev.app();
}

QString CTikoLA_Probe_Page::sourceText(int source) const {
    // Source 1 is the external input; any other source is captioned as the channels' pattern.
    return text(source == 1 ? IdsSourceExt : IdsSourceLa);
}

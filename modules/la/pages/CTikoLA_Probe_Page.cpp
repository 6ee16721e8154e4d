#include "la/pages/CTikoLA_Probe_Page.h"

#include "la/Tiko_LAApp.h"

#include <mutex>

using namespace corvanta;

// The page's view of the analyzer; neutral answers without one.
class CTikoLA_Probe_Page::Device : public InstrumentProbeDevice {
public:
    explicit Device(CTiko_LAApp* app) : InstrumentProbeDevice(app), app(app) {}

    bool signalAllowed(const SignalLabel* label) const override { return app && app->GetSignal_Can_Enable(label) != 0; }
    bool channelAllowed(int channel) const override { return app && app->GetSignal_Can_Enable(channel) != 0; }
    bool setSignalEnable(SignalLabel* label, bool on) override {
        if (!app || !label)
            return false;
        std::lock_guard lock(app->SettingsMutex());
        return app->SetSignalEnable(label, on ? 1 : 0) != 0;
    }
    int logicTriggerCode(int channel) const override {
        if (!app || channel < 0 || channel >= LogicDeviceSetting::TriggerStates)
            return LA_TRIGGER_DONT_CARE;
        std::lock_guard lock(app->SettingsMutex());
        return app->Setting().pTriggerStatus[static_cast<std::size_t>(channel)];
    }
    void setLogicTriggerCode(int channel, int code) override {
        if (!app || channel < 0 || channel >= LogicDeviceSetting::TriggerStates)
            return;
        std::lock_guard lock(app->SettingsMutex());
        app->Setting().pTriggerStatus[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(code);
    }
    int triggerSource() const override {
        return read([](const LaDeviceSetting& s) { return s.nTriggerSource; });
    }
    void setTriggerSource(int source) override {
        write([source](LaDeviceSetting& s) { s.nTriggerSource = source; });
    }
    int extTriggerCode() const override {
        return read([](const LaDeviceSetting& s) { return int{s.ucEXTTriggerSet}; });
    }
    void setExtTriggerCode(int code) override {
        write([code](LaDeviceSetting& s) { s.ucEXTTriggerSet = static_cast<std::uint8_t>(code); });
    }
    int extClockState() const override {
        return read([](const LaDeviceSetting& s) { return s.ucEXTClockEdge + 1; });
    }
    bool extClockMode() const override { return app && app->ThisDeviceSampleModeIsEXTClockMode() != 0; }

    CTiko_LAApp* app;

private:
    template <class F> int read(F f) const {
        if (!app)
            return 0;
        std::lock_guard lock(app->SettingsMutex());
        return f(app->Setting());
    }
    template <class F> void write(F f) {
        if (!app)
            return;
        std::lock_guard lock(app->SettingsMutex());
        f(app->Setting());
    }
};

CTikoLA_Probe_Page::CTikoLA_Probe_Page()
    : CLogicProbePage(ChannelCount, TriggerSources, HighLevelState), m_device(std::make_unique<Device>(nullptr)) {
    setObjectName(QStringLiteral("CTikoLA_Probe_Page"));
    setDevice(m_device.get());
}

CTikoLA_Probe_Page::~CTikoLA_Probe_Page() = default;

void CTikoLA_Probe_Page::SetThisDeviceApp(CTiko_LAApp* device) {
    m_device = std::make_unique<Device>(device);
    setDevice(m_device.get());
}

CTiko_LAApp* CTikoLA_Probe_Page::GetThisDeviceApp() const {
    return m_device->app;
}

QString CTikoLA_Probe_Page::sourceText(int source) const {
    return text(source == 1 ? IdsSourceExt : IdsSourceLa);
}

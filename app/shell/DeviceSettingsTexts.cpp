/*
 * Gives the settings text pages one shared SettingsTextDevices that forwards to the device
 * manager's facades by device index, or nullptr without CORVANTA_HAVE_KIVARO. An apply that
 * returns 0 calls the one process-wide handler set by setSettingsTextAppliedHandler.
 */
#include "shell/SettingsTextDevices.h"

#if defined(CORVANTA_HAVE_KIVARO)
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#endif

namespace corvanta::shell {

namespace {
// A function-local static, so the handler exists at its first use; setting a new one replaces the
// old, and an empty function turns the call off.
std::function<void()>& appliedHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void setSettingsTextAppliedHandler(std::function<void()> applied) {
    appliedHandler() = std::move(applied);
}

#if defined(CORVANTA_HAVE_KIVARO)

namespace {

int told(int result) {
    // Only a result of 0 from an apply calls the handler, and the result is passed back unchanged;
    // checkDefaultSet and the getters never call it.
    if (result == 0 && appliedHandler())
        appliedHandler()();
    return result;
}

// The device manager's facades, by device index.
class KivaroSettingsTexts : public SettingsTextDevices {
public:
    int deviceCount() const override { return GetTotalDeviceSize(); }
    std::string defaultSet(int device) override {
        std::string text;
        GetDeviceDefaultCustomerSet(device, text);
        return text;
    }
    int applyDefaultSet(int device, const std::string& text) override {
        return told(SetDeviceDefaultCustomerSet(device, text));
    }
    int checkDefaultSet(int device, const std::string& text, std::string& answer) override {
        return CheckDeviceDefaultCustomerSet(device, text, answer);
    }
    std::string selectedSet(int pane, int device) override {
        std::string text;
        GetDeviceSelectedSignalLabelSet(pane, device, text);
        return text;
    }
    int applySelectedSet(int pane, int device, const std::string& text) override {
        return told(SetDeviceSelectedSignalLabelSet(pane, device, text));
    }
};

} // namespace

SettingsTextDevices* deviceManagerSettingsTexts() {
    static KivaroSettingsTexts devices;
    return &devices;
}

#else

SettingsTextDevices* deviceManagerSettingsTexts() {
    return nullptr;
}

#endif

} // namespace corvanta::shell

#pragma once
#include "kit/pages/DeviceBarFactory.h"

#include <string>

class CVemora_MApp;

// The mixed-signal device's control bar: a CPropSheetBar titled "YMSO-3700-128 Control Bar" with
// the Normal page (CCMSO_NORMAL) and the probe page (MSOPROBE_Page), built for CVemora_MApp's
// control-bar calls. Loading this library registers it for the mixed-signal device type; a program
// can also call install() to make sure of that.
//
// Bar id 59442 + n (n counts the mixed-signal devices before this one). The bar keeps its layout
// under a profile name of its own instrument (BarStateKey, '_' and the 16 hexadecimal digits of
// its serial), so that two instruments of this model never share one, whatever their order.
class VemoraControlBarFactory : public corvanta::DeviceBarFactory {
public:
    static constexpr const char* BarTitle = "YMSO-3700-128 Control Bar";
    static constexpr const char* BarStateKey = "Tervalon_YMSO3700128CTRLBAR";
    static constexpr unsigned int FirstBarId = 59442;
    static constexpr int DefaultWidth = 700;
    static constexpr int DefaultHeight = 400;

    // Registers the one factory for the mixed-signal device type (again).
    static void install();
    static VemoraControlBarFactory& instance();

    // The profile name of the device's bar layout.
    static std::string BarStateProfileName(const CVemora_MApp& device);

    CSizingControlBar* createBar(CDeviceModuleApp& device, QMainWindow* frame, std::vector<CSizingControlBar*>& bars,
                                 int n, int mode) override;
    void updateWindowText(CDeviceModuleApp& device) override;
    void updateProbeList(CDeviceModuleApp& device) override;
    void updateNormalPage(CDeviceModuleApp& device) override;

protected:
    CPropSheetBar* barOf(CDeviceModuleApp& device) override;
    std::string barStateName(CDeviceModuleApp& device) override;
    void deletePages(CDeviceModuleApp& device) override;
    void forgetBar(CDeviceModuleApp& device) override;
};

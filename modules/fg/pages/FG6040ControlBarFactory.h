#pragma once
#include "kit/pages/DeviceBarFactory.h"

// The generator's control bar: a CPropSheetBar titled "YFG-6040 Control Bar", 350 x 200, with its
// one page (CFG6040_NormalPage), built for CFG6040App's control-bar calls. Loading this library
// registers it for the generator's device type; a program can also call install().
//
// Bar id 0xE850 + n (n counts the generators before this one). The bar keeps its layout under
// "Tervalon_YFG6040CTRLBAR", '_' and its instrument's serial, so two generators never share one.
class FG6040ControlBarFactory : public corvanta::DeviceBarFactory {
public:
    static constexpr const char* BarTitle = "YFG-6040 Control Bar";
    static constexpr const char* BarStateKey = "Tervalon_YFG6040CTRLBAR";
    static constexpr unsigned int FirstBarId = 0xE850;
    static constexpr int BarWidth = 350;
    static constexpr int BarHeight = 200;

    static void install();
    static FG6040ControlBarFactory& instance();

    CSizingControlBar* createBar(CDeviceModuleApp& device, QMainWindow* frame, std::vector<CSizingControlBar*>& bars,
                                 int n, int mode) override;
    void updateWindowText(CDeviceModuleApp& device) override;
    void updateProbeList(CDeviceModuleApp&) override {}
    void updateNormalPage(CDeviceModuleApp& device) override;

protected:
    CPropSheetBar* barOf(CDeviceModuleApp& device) override;
    std::string barStateName(CDeviceModuleApp& device) override;
    void deletePages(CDeviceModuleApp& device) override;
    void forgetBar(CDeviceModuleApp& device) override;
};

#pragma once
#include "kit/pages/DeviceBarFactory.h"

// The logic analyzer's control bar: a CPropSheetBar titled "YTiko LA-128 Control Bar" with the
// settings page (CTikoLA_Normal_Page) and the channel and trigger page (CTikoLA_Probe_Page), built
// for CTiko_LAApp's control-bar calls. Loading this library registers it for the logic analyzer's
// device type; a program can also call install() to make sure of that.
//
// Bar id 0xE846 + n (n counts the analyzers before this one). The bar keeps its layout under a
// profile name of its own instrument (CTiko_LAApp::BarStateProfileName), so that two analyzers never
// share one, whatever their order.
class TikoLaControlBarFactory : public corvanta::DeviceBarFactory {
public:
    // Registers the one factory for the logic analyzer's device type (again).
    static void install();
    static TikoLaControlBarFactory& instance();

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

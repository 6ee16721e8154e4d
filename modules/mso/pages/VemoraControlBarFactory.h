#pragma once
#include "kit/ControlBarFactory.h"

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
class VemoraControlBarFactory : public corvanta::ControlBarFactory {
public:
    static constexpr const char* BarTitle = "YMSO-3700-128 Control Bar";
    static constexpr const char* BarStateKey = "Tervalon_YMSO3700128CTRLBAR";
    static constexpr unsigned int FirstBarId = 59442;
    static constexpr int DefaultWidth = 700;
    static constexpr int DefaultHeight = 400;
    // Child, visible, aligned at the top with a bottom border: as the bar is created. Then the
    // alignment and border bits go and a bottom bar's bits come in.
    static constexpr unsigned int CreateStyle = 0x50002800;
    static constexpr unsigned int ClearedBarStyle = 0x2800;
    static constexpr unsigned int AddedBarStyle = 0x8234;

    // Registers the one factory for the mixed-signal device type (again).
    static void install();
    static VemoraControlBarFactory& instance();

    // The profile name of the device's bar layout.
    static std::string BarStateProfileName(const CVemora_MApp& device);

    CSizingControlBar* createBar(CDeviceModuleApp& device, QMainWindow* frame, std::vector<CSizingControlBar*>& bars,
                                 int n, int mode) override;
    CSizingControlBar* closeBar(CDeviceModuleApp& device) override;
    int barIsWindow(CDeviceModuleApp& device) override;
    int barIsVisible(CDeviceModuleApp& device) override;
    void showBar(CDeviceModuleApp& device) override;
    void barRect(CDeviceModuleApp& device, QRect* rect) override;
    void dockBarOnRect(CDeviceModuleApp& device, QMainWindow* frame, int dockBarId, const QRect* rect,
                       int flag) override;
    void dockBarLeftOf(CDeviceModuleApp& device, QMainWindow* frame, CSizingControlBar* otherBar) override;
    void updateWindowText(CDeviceModuleApp& device) override;
    void updateProbeList(CDeviceModuleApp& device) override;
    void updateNormalPage(CDeviceModuleApp& device) override;
};

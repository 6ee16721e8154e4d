#pragma once
#include "kit/pages/DeviceBarFactory.h"

class CDSO5300App;

// The oscilloscope's control bar: a CPropSheetBar titled "YDSO-5300-128 Control" with its one page
// (CDSO5300_Normal), built for CDSO5300App's control-bar calls. Loading this library registers it
// for the oscilloscope's device type; a program can also call install() to make sure of that.
//
// The bar keeps its layout under a profile name of its own instrument (the bar-state key
// "Tervalon_YDSO5300128CTRLBAR", '_' and the serial's 16 hexadecimal digits), so that two
// oscilloscopes never share one, whatever their order.
class DsoControlBarFactory : public corvanta::DeviceBarFactory {
public:
    static constexpr int DefaultWidth = 700;
    static constexpr int DefaultHeight = 400;

    // Registers the one factory for the oscilloscope's device type (again).
    static void install();
    static DsoControlBarFactory& instance();

    CSizingControlBar* createBar(CDeviceModuleApp& device, QMainWindow* frame, std::vector<CSizingControlBar*>& bars,
                                 int n, int mode) override;
    void updateWindowText(CDeviceModuleApp& device) override;
    // The oscilloscope has no probe page.
    void updateProbeList(CDeviceModuleApp&) override {}
    void updateNormalPage(CDeviceModuleApp& device) override;

protected:
    CPropSheetBar* barOf(CDeviceModuleApp& device) override;
    std::string barStateName(CDeviceModuleApp& device) override;
    void deletePages(CDeviceModuleApp& device) override;
    void forgetBar(CDeviceModuleApp& device) override;
};

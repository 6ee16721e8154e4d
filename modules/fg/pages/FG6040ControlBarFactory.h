#pragma once
#include "kit/pages/SheetBarFactory.h"

class CFG6040App;
class CFG6040_NormalPage;
class CPropSheetBar;

// The generator's control bar: a CPropSheetBar titled "YFG-6040 Control Bar", 350 x 200, with its
// one page (CFG6040_NormalPage), built for CFG6040App's control-bar calls. Loading this library
// registers it for the generator's device type; a program can also call install().
//
// Bar id 0xE850 + n (n counts the generators before this one). The bar keeps its layout under
// "Tervalon_YFG6040CTRLBAR", '_' and its instrument's serial, so two generators never share one.
class FG6040ControlBarFactory : public corvanta::SheetBarFactory {
public:
    static constexpr const char* BarTitle = "YFG-6040 Control Bar";
    static constexpr const char* BarStateKey = "Tervalon_YFG6040CTRLBAR";
    static constexpr unsigned int FirstBarId = 0xE850;

    static void install();
    static FG6040ControlBarFactory& instance();

    void updateProbeList(CDeviceModuleApp&) override {}
    void updateNormalPage(CDeviceModuleApp& device) override;

private:
    FG6040ControlBarFactory();

    CPropSheetBar* barOf(CDeviceModuleApp& device) const override;
    const SharedMemControlHandle* blockOf(CDeviceModuleApp& device) const override;
    corvanta::PropertyPage* addPages(CDeviceModuleApp& device, CPropSheetBar& bar) override;
    void attach(CDeviceModuleApp& device, CPropSheetBar* bar) override;
    void detach(CDeviceModuleApp& device) override;
    void forgetBar(CDeviceModuleApp& device) override;
    void setFrameText(CDeviceModuleApp& device, const QString& text) override;

    CFG6040_NormalPage* m_page = nullptr; // built for the bar being made, until the device takes it
};

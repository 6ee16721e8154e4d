#pragma once
#include "kit/pages/SheetBarFactory.h"

#include <string>

class CCMSO_NORMAL;
class CVemora_MApp;
class MSOPROBE_Page;
class CPropSheetBar;
struct SharedMemControlHandle;

// The mixed-signal device's control bar: a CPropSheetBar titled "YMSO-3700-128 Control Bar" with
// the Normal page (CCMSO_NORMAL) and the probe page (MSOPROBE_Page), built for CVemora_MApp's
// control-bar calls. Loading this library registers it for the mixed-signal device type; a program
// can also call install() to make sure of that.
//
// Bar id 59442 + n (n counts the mixed-signal devices before this one). The bar keeps its layout
// under a profile name of its own instrument (BarStateKey, '_' and the 16 hexadecimal digits of
// its serial), so that two instruments of this model never share one, whatever their order.
class VemoraControlBarFactory : public corvanta::SheetBarFactory {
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

    void updateProbeList(CDeviceModuleApp& device) override;
    void updateNormalPage(CDeviceModuleApp& device) override;

private:
    VemoraControlBarFactory();

    CPropSheetBar* barOf(CDeviceModuleApp& device) const override;
    const SharedMemControlHandle* blockOf(CDeviceModuleApp& device) const override;
    corvanta::PropertyPage* addPages(CDeviceModuleApp& device, CPropSheetBar& bar) override;
    void attach(CDeviceModuleApp& device, CPropSheetBar* bar) override;
    void detach(CDeviceModuleApp& device) override;
    void forgetBar(CDeviceModuleApp& device) override;
    void setFrameText(CDeviceModuleApp& device, const QString& text) override;

    // The pages built for the bar being made, until the device takes them.
    CCMSO_NORMAL* m_normal = nullptr;
    MSOPROBE_Page* m_probe = nullptr;
};

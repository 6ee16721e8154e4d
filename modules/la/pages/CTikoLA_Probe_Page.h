#pragma once
#include "kit/pages/LogicProbePage.h"

#include <memory>

class CTiko_LAApp;

// The channel and trigger page of the logic analyzer's control bar (layout 106), page 1 of its
// sheet: the kit's logic probe page (CLogicProbePage) over the analyzer's nine channels (columns
// "8" .. "0", channel n in column 11 - n) and two trigger sources, the channels' pattern (0, "LA")
// and the external input (1, "EXT").
//
// The analyzer's trigger state is the list's state minus one (0 don't care, 1 low, 2 high, 3 rising,
// 4 falling, 5 either edge), so the list's high level is its state 3. The external clock row shows
// the edge the instrument takes (the clock edge + 1, as the settings page's edge list shows it); only
// the settings page changes it.
//
// User-interface thread only.
class CTikoLA_Probe_Page : public corvanta::CLogicProbePage {
    Q_OBJECT
public:
    static constexpr int ChannelCount = 9;
    static constexpr int TriggerSources = 2;
    // The list's state of a high level (the analyzer's state 2).
    static constexpr int HighLevelState = 3;
    // The trigger source button's captions: 1104 "LA" and, for source 1, 1106 "EXT".
    static constexpr unsigned int IdsSourceLa = 1104;
    static constexpr unsigned int IdsSourceExt = 1106;

    CTikoLA_Probe_Page();
    ~CTikoLA_Probe_Page() override;

    void SetThisDeviceApp(CTiko_LAApp* device);
    CTiko_LAApp* GetThisDeviceApp() const;

protected:
    QString sourceText(int source) const override;

private:
    class Device;
    std::unique_ptr<Device> m_device;
};

#pragma once
#include "kit/pages/LogicProbePage.h"
#include "pages/MsoPageDevice.h"

#include <memory>

class CVemora_MApp;

// The probe page of the mixed-signal device's control bar (layout 106), page 1 of its sheet: the
// kit's logic probe page (CLogicProbePage) over the device's 18 logic channels, with the analog
// channel as a row of its own and three trigger sources (logic, analog, external).
//
// The analog channel's row carries the analog trigger code; setting it to "off" (state 0) disables
// the analog bus and its members, any other state enables them. The instrument's trigger code is the
// list's state minus one (0 don't care, 1 high, 2 low, 3 rising, 4 falling, 5 either edge; 0xFF off).
// The clock row shows the edge the instrument takes.
//
// User-interface thread only.
class MSOPROBE_Page : public corvanta::CLogicProbePage {
    Q_OBJECT
public:
    static constexpr int ChannelCount = 18;

    MSOPROBE_Page();
    ~MSOPROBE_Page() override;

    void SetThisDeviceApp(CVemora_MApp* device);
    CVemora_MApp* GetThisDeviceApp() const;

    // The list's state of the external clock row for an edge code: the edge the instrument takes.
    static int ClockEdgeState(int code);

protected:
    QString sourceText(int source) const override;
    void fillOtherBus(int row, SignalLabel* bus) override;
    void applyOtherRow(int row, const ChannelListRowInfo& info) override;

private:
    class Device;
    std::unique_ptr<Device> m_device;
};

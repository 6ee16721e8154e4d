// The device object: construction, binding to its control block, signals, status and the
// device's part of the control bar.
#include "DSO5300App.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ControlBarFactory.h"
#include "kit/DeviceBlock.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "kit/TriggerSearch.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"
#include "profile/Profile.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

// The oscilloscope's channels in double mode: only CH1's bits (sources 0..7) can be shown.
constexpr corvanta::ChannelEnableRule kDsoEnableRule{7, 0};

// Joins the base name and bit index, for example "CH1" and 3 give "CH1_Bit3".
std::string bitName(const std::string& base, int bit) {
    return base + "_Bit" + std::to_string(bit);
}

} // namespace

// Delegates to the transport constructor with the transport from corvanta::makeTransport().
CDSO5300App::CDSO5300App() : CDSO5300App(corvanta::makeTransport()) {}

// Hands the kit the transport, the start and resume timings, the stop and restart behaviour, and
// IdRunStop, the page command that the threads post.
CDSO5300App::CDSO5300App(std::unique_ptr<CCablor> transport)
    : InstrumentModule(
          std::move(transport),
          {.startWaitMs = 2000, .stopAnswersOnlyARun = true, .reportRestartNote = false, .resumeSettleMs = 1000},
          IdRunStop) {}

CDSO5300App::~CDSO5300App() {
    // The acquisition thread uses every part: it ends before they go.
    stopAllThreads();
}

// ---- Binding ----------------------------------------------------------------------------------------

void CDSO5300App::setUpFromDefaults() {
    // The defaults struct must be built before the cursors are made from it on the next line.
    m_settings.InitialDefaultSignalStruct();
    m_cursors.makeCursors(m_settings.defaults());
    // Both registers start at zero, so no bit left over from an earlier session reaches the fresh
    // capture and measurement state.
    Registers().CtrlReg = 0;
    Registers().StatusReg = 0;
    m_capture.startAfresh();
    m_measurements.startAfresh();
    // NOT_FOUND is stored here, and ThisDeviceIsConnected still reports it as connected because
    // only the inactive and disconnected statuses give 0.
    Status().storeConnectStatus(CONNECT_STATUS_NOT_FOUND);
    m_settings.applyDefaults();
    // The argument 0 is updatePixels, so the cursor levels are set without their pixel positions;
    // InitialThisDeviceSignalAndWave recomputes those later.
    m_cursors.InitialDSOAllVoltageCursor(0);
    m_calibration.reset();

    // The run status is cleared before the threads and the reconfigure event are reset.
    Status().storeRunStatus(0);
    ResetThreadsAndReConfigEvent();

    // The sample mode is derived from the settings just applied, and only then is the
    // programming's current set-up recorded as the programmed one.
    m_settings.UpdateThisDeviceSampleMode();
    m_settings.setProgrammed(m_programming.currentSetup());
}

void CDSO5300App::loadCalibration() {
    // The current block when the instrument holds one, else the factory block; without either the
    // corrections stay zero.
    for (int c = 0; c < 2; ++c) {
        // The second argument is the factory flag: 0 tries the current block first, and 1 falls
        // back to the factory block.
        if (CheckADJBlockHaveADJData(c, 0))
            ReadDeviceADJValueToUSB_EEPROM(c, 0);
        else if (CheckADJBlockHaveADJData(c, 1))
            ReadDeviceADJValueToUSB_EEPROM(c, 1);
    }
}

// ---- Signals ----------------------------------------------------------------------------------------

void CDSO5300App::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    // When BeginSignalSetUp refuses, no signal is added and unlockFree is never reached.
    if (!BeginSignalSetUp(handle))
        return;

    const DSODefaultSet_Struct& defaults = m_settings.defaults();
    // Zero-initialised, so a channel whose AddBus fails stays nullptr; the next loop passes that
    // nullptr on and the bit loop skips the channel.
    SignalLabel* bus[2] = {};
    for (int c = 0; c < 2; ++c) {
        const DSOChannelDefault& d = defaults.CH[c];
        // Each bus is created with type 2 and defaults class 1, using that channel's own label
        // defaults.
        bus[c] = ::AddBus(handle, 2, 1, d.nDSOCHnImageIndex, d.sDSOCHnName, defaults.signalLabelDefaults(c));
        if (!bus[c])
            continue;
        bus[c]->BusColor = d.rDSOCHnWave_Line_Color;
        bus[c]->BusPenWidth = d.nDSOCHnWave_Pixel;
        ReSetAllSignalLabelPen_Brush(bus[c]);
        // ClassIndex records the channel; AddSignalUnderBus reads ClassIndex == 1 to choose CH2's
        // label defaults.
        bus[c]->ClassIndex = c;
        bus[c]->ChannelFlag = 1;
    }
    // Both channels are attached even when a bus is null, so cursors and measurements never keep a
    // pointer from an earlier set-up.
    for (int c = 0; c < 2; ++c) {
        m_cursors.attachSignal(c, bus[c]);
        m_measurements.attachSignal(c, bus[c]);
    }
    for (int c = 0; c < 2; ++c) {
        if (!bus[c])
            continue;
        const std::string& name = defaults.CH[c].sDSOCHnName;
        // Bits are added from 7 down to 0, with source 8 * c + bit, so CH1 uses sources 0..7 and
        // CH2 uses 8..15; for example, CH2 bit 3 is source 11.
        for (int bit = 7; bit >= 0; --bit)
            ::AddSignalUnderBus(handle, 1, 1, 1, bus[c], bit, bitName(name, bit), 8 * c + bit,
                                defaults.signalLabelDefaults(c));
    }
    // Once the handle is freed, every voltage cursor's pixel offset is recomputed against the new
    // signals before unlockFree.
    corvanta::StoreHandOver::makeFree(handle);
    for (int i = 0; i < GetThisDeviceVoltageCursorSize(); ++i)
        UpdateThisDeviceVoltageCursorY_OffsetPixel(GetThisDeviceVoltageCursorSptr(i));
    unlockFree();
}

// Always applies CH1's label defaults (index 0), whatever the source.
void CDSO5300App::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                            const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, m_settings.defaults().signalLabelDefaults(0));
}

void CDSO5300App::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                    SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    // A null bus, or any ClassIndex other than 1, falls back to CH1's defaults.
    const int channel = bus && bus->ClassIndex == 1 ? 1 : 0;
    ::AddSignalUnderBus(handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source,
                        m_settings.defaults().signalLabelDefaults(channel));
}

SignalLabel* CDSO5300App::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                 const std::string& name) {
    // Buses added through this member always take CH1's label defaults.
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, m_settings.defaults().signalLabelDefaults(0));
}

int CDSO5300App::CheckAllChannelEnable() {
    // The sample mode is refreshed first, because kDsoEnableRule restricts enabling to CH1's
    // sources only in double mode.
    UpdateThisDeviceSampleMode();
    return corvanta::checkAllChannelEnableAndAnnounce(GetSharedMemCtrl(), ThisDeviceSampleModeIsDoubleMode() != 0,
                                                      kDsoEnableRule, FreeMutexWaitMs);
}

int CDSO5300App::SetSignalEnable(SignalLabel* label, int on) {
    return corvanta::setSignalEnable(label, on, ThisDeviceSampleModeIsDoubleMode() != 0, kDsoEnableRule);
}

int CDSO5300App::GetSignal_Can_Enable(int source) const {
    return corvanta::signalCanEnable(source, ThisDeviceSampleModeIsDoubleMode() != 0, kDsoEnableRule);
}

// ---- Connect status --------------------------------------------------------------------------------

int CDSO5300App::ThisDeviceIsConnected() {
    const int status = Status().connectStatus();
    // Any status other than inactive or disconnect, including not-found, gives 1.
    return status == CONNECT_STATUS_INACTIVE || status == CONNECT_STATUS_DISCONNECT ? 0 : 1;
}

void CDSO5300App::postToPage(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) {
    corvanta::ModuleHost::postTo(NormalPageWindow(), message, wParam, lParam);
}

// ---- Control bar ------------------------------------------------------------------------------------

std::string CDSO5300App::BarStateProfileName() const {
    return corvanta::barStateProfileName(BarStateKey, GetSharedMemCtrl());
}

int CDSO5300App::controlBarType() const {
    return DEVICE_TYPE_DSO;
}

void CDSO5300App::switchOff() {
    // The relays are released with both bytes 0 and given 200 ms before the FPGA power is removed,
    // followed by another 200 ms pause.
    Set_OSCO_All_Relay_Status(0, 0);
    deviceSleepMs(200);
    Transport().Set_FPGA_Power_Off();
    deviceSleepMs(200);
}

void CDSO5300App::forgetSignals() {
    // Detaches both channels so cursors and measurements hold no pointer to labels that are about
    // to be freed.
    for (int c = 0; c < 2; ++c) {
        m_cursors.attachSignal(c, nullptr);
        m_measurements.attachSignal(c, nullptr);
    }
}

// ---- Parts that the acquisition thread uses -------------------------------------------------------

void CDSO5300App::RemoveThisDeviceAutoCalResult() {
    // The acquisition thread writes into the records: it must be gone first.
    stopAllThreads();
    m_measurements.RemoveThisDeviceAutoCalResult();
}

void CDSO5300App::RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    // The acquisition thread reads the cursor levels when it programs a capture.
    stopAllThreads();
    // The same stop rule applies as in RemoveThisDeviceAutoCalResult: no thread may run while the
    // cursor list is changed.
    m_cursors.RemoveThisDeviceAllVoltageCursor(list);
}

int CDSO5300App::InterPolation(double y0, std::int64_t x0, double y1, std::int64_t x1, double level) {
    // The trigger helper's result is truncated to int.
    return static_cast<int>(corvanta::trigger::InterPolation(y0, x0, y1, x1, level));
}

int CDSO5300App::LogicEnCode16(std::uint32_t value) {
    // Counts consecutive one bits from bit 0, so 0x7 gives 3 and 0x5 gives 1.
    return corvanta::trigger::LogicEnCode16(value);
}

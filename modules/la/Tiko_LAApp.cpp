// The device object: construction, binding to its control block, signals, status and the
// device's part of the control bar.
#include "Tiko_LAApp.h"

#include "LaDocumentSection.h"

#include "kit/ControlBarFactory.h"
#include "kit/DeviceBlock.h"
#include "kit/DeviceDiscovery.h"
#include "kit/MixedSignalSet.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "usb/Cablor.h"

#include <mutex>

namespace {

// In double mode a record holds two samples of channels 0..8: nothing above 8 can be shown, and
// channels 4..8 are switched on again.
constexpr corvanta::ChannelEnableRule kLaEnableRule{8, 4};

} // namespace

// Delegates to the transport constructor with the process's transport, so both constructors build
// the same parts.
CTiko_LAApp::CTiko_LAApp() : CTiko_LAApp(corvanta::makeTransport()) {}

// The options make the start wait up to 10 s and give 1 s of settling on resume. The Run/Stop
// command the threads post is IdRunStop.
CTiko_LAApp::CTiko_LAApp(std::unique_ptr<CCablor> transport)
    : InstrumentModule(
          std::move(transport),
          {.startWaitMs = 10000, .stopAnswersOnlyARun = true, .reportRestartNote = false, .resumeSettleMs = 1000},
          IdRunStop),
      m_document(std::make_unique<LaDocumentSection>(*this)) {}

CTiko_LAApp::~CTiko_LAApp() {
    // The acquisition thread uses every part: it ends before they go.
    stopAllThreads();
}

// ---- Binding ----------------------------------------------------------------------------------------

void CTiko_LAApp::setUpFromDefaults() {
    // The defaults are read first because applyDefaults below builds the settings from them.
    m_settings.InitialDefaultSignalStruct();
    Registers().CtrlReg = 0;
    Registers().StatusReg = 0;
    // Read-out buffers are released before the settings change, because their size follows the
    // memory number.
    m_capture.FreeThisDeviceAllMallocMemory();
    Status().storeConnectStatus(CONNECT_STATUS_NOT_FOUND);
    // Runs only after the status is reset, so the programmed set-up it records belongs to a device
    // not yet found.
    m_settings.applyDefaults();
    Status().storeRunStatus(0);
    ResetThreadsAndReConfigEvent();
}

// After a document load the control block is bound first. The instrument is then opened once to
// check it can be reached and is closed again at once.
void CTiko_LAApp::AssignDelayLoadData(SharedMemControlHandle* handle) {
    BindControlBlock(handle);
    if (GetDevice()) {
        Close_Device();
        CloseUSB();
    }
    {
        // The sample mode, the programmed set-up and the buffer size are changed together under
        // the lock, so the acquisition thread never sees a set-up whose memory size differs from
        // the allocated buffers.
        std::lock_guard settings(SettingsMutex());
        m_settings.UpdateThisDeviceSampleMode();
        m_settings.setProgrammed(m_settings.currentSetup());
        ReAlloc_Memory_Length_Form_Memory_Number();
    }
    // The store is handed back only once the settings are consistent, and only then does work
    // begin.
    corvanta::StoreHandOver::makeFree(handle);
    ThisDeviceIsBeginWork();
}

// ---- Signals ----------------------------------------------------------------------------------------

void CTiko_LAApp::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    // When the signal set-up cannot begin, the method returns without freeing the store or
    // unlocking.
    if (!BeginSignalSetUp(handle))
        return;
    const TikoLADefaultSet& d = m_settings.defaults();
    corvanta::addLogicPodSet(handle, d.signalLabelDefaults(), d.sLAName, Channels);
    corvanta::StoreHandOver::makeFree(handle);
    unlockFree();
}

void CTiko_LAApp::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                            const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, m_settings.defaults().signalLabelDefaults());
}

void CTiko_LAApp::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                    SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    ::AddSignalUnderBus(handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source,
                        m_settings.defaults().signalLabelDefaults());
}

SignalLabel* CTiko_LAApp::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                 const std::string& name) {
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, m_settings.defaults().signalLabelDefaults());
}

int CTiko_LAApp::CheckAllChannelEnable() {
    bool doubleMode;
    {
        std::lock_guard settings(SettingsMutex());
        // The mode is recomputed under the lock, and the lock is released before the announcement,
        // which can wait FreeMutexWaitMs on the store.
        UpdateThisDeviceSampleMode();
        doubleMode = ThisDeviceSampleModeIsDoubleMode() != 0;
    }
    return corvanta::checkAllChannelEnableAndAnnounce(GetSharedMemCtrl(), doubleMode, kLaEnableRule, FreeMutexWaitMs,
                                                     corvanta::TreesRebuild);
}

int CTiko_LAApp::SetSignalEnable(SignalLabel* label, int on) {
    // Reads the sample mode without SettingsMutex. The caller has to keep it from changing
    // meanwhile.
    return corvanta::setSignalEnable(label, on, ThisDeviceSampleModeIsDoubleMode() != 0, kLaEnableRule);
}

int CTiko_LAApp::GetSignal_Can_Enable(int channel) const {
    return corvanta::signalCanEnable(channel, ThisDeviceSampleModeIsDoubleMode() != 0, kLaEnableRule);
}

int CTiko_LAApp::GetSignal_Can_Enable(const SignalLabel* label) const {
    // The label overload takes no channel rule and decides from the label and the mode alone.
    return corvanta::signalCanEnable(label, ThisDeviceSampleModeIsDoubleMode() != 0);
}

// ---- Sampling ---------------------------------------------------------------------------------------

double CTiko_LAApp::GetThisDeviceSampleRate() {
    // The rate depends on nFrequence and the external clock period, which the settings text can
    // change while the acquisition runs.
    std::lock_guard settings(SettingsMutex());
    return m_settings.sampleRate();
}

int CTiko_LAApp::ThisDeviceSampleModeIsNormalMode() const {
    return m_settings.sampleMode() == corvanta::logicrates::LA_MODE_NORMAL ? 1 : 0;
}

int CTiko_LAApp::ThisDeviceSampleModeIsEXTClockMode() const {
    return m_settings.sampleMode() == corvanta::logicrates::LA_MODE_EXT_CLOCK ? 1 : 0;
}

int CTiko_LAApp::ThisDeviceSampleModeIsLowSpeedMode() const {
    return m_settings.sampleMode() == corvanta::logicrates::LA_MODE_LOW_SPEED ? 1 : 0;
}

int CTiko_LAApp::ThisDeviceSampleModeIsDoubleMode() const {
    return m_settings.sampleMode() == corvanta::logicrates::LA_MODE_DOUBLE ? 1 : 0;
}

// ---- Connect status --------------------------------------------------------------------------------

int CTiko_LAApp::ThisDeviceIsConnected() {
    const int status = Status().connectStatus();
    // Only the inactive and disconnected statuses count as not connected. Not found, suspended and
    // identified all return 1.
    return status == CONNECT_STATUS_INACTIVE || status == CONNECT_STATUS_DISCONNECT ? 0 : 1;
}

// ---- Control bar ------------------------------------------------------------------------------------

std::string CTiko_LAApp::MakeShowName(const std::uint8_t (&serial)[8]) {
    return corvanta::DeviceDiscovery::MakeShowName(ShowNameWord, serial);
}

std::string CTiko_LAApp::BarStateProfileName() const {
    return corvanta::barStateProfileName(BarStateKey, GetSharedMemCtrl());
}

int CTiko_LAApp::controlBarType() const {
    return DEVICE_TYPE_LA;
}

void CTiko_LAApp::SetControlBar(CPropSheetBar* bar, CTikoLA_Normal_Page* normal, CTikoLA_Probe_Page* probe) {
    pCtrlBar = bar;
    pNormalPage = normal;
    pProbePage = probe;
}

void CTiko_LAApp::switchOff() {
    // The FPGA goes off first, and 200 ms pass before the analog supply goes off.
    Transport().Set_FPGA_Power_Off();
    deviceSleepMs(200);
    Transport().Set_Analog_Power_Off();
}

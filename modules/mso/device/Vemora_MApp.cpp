/*
 * Holds the mixed-signal device object's own work beside the kit's InstrumentModule: construction
 * with a transport, the start from the model defaults, calibration loading, binding the analog
 * label, connect-status polling, power-off, signal creation, enable checks and the profile write.
 * setUpFromDefaults reads the defaults record before building anything from it.
 * InitialThisDeviceSignalAndWave attaches the analog label to the cursors and the spectrum, and
 * forgetSignals detaches it again. CheckThisDeviceChange reads the connect status once, then
 * decides from that status and from whether the instrument is found on the bus.
 */
#include "Vemora_MApp.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/DeviceBlock.h"
#include "kit/MixedSignalSet.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/PatternText.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"
#include "profile/Profile.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "text/UnitText.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <algorithm>

CVemora_MApp::CVemora_MApp() : CVemora_MApp(corvanta::makeTransport()) {}

// The base gets a start wait of 10000 ms and the Run/Stop command id of the Normal page.
CVemora_MApp::CVemora_MApp(std::unique_ptr<CCablor> transport)
    : InstrumentModule(std::move(transport), {.startWaitMs = 10000}, CommandRunStop) {}

CVemora_MApp::~CVemora_MApp() {
    // Threads, cursors, labels and the measurement record are ended and freed by the device
    // manager's removal calls before the object is deleted; what is left here is only memory. A
    // thread still running (a removal that skipped its calls) ends before anything it uses goes.
    stopAllThreads();
}

void CVemora_MApp::SetControlBar(CPropSheetBar* bar, CCMSO_NORMAL* normal, MSOPROBE_Page* probe) {
    pCtrlBar = bar;
    pNormalPage = normal;
    pProbePage = probe;
}

// ---- Binding and start ---------------------------------------------------------------------

void CVemora_MApp::setUpFromDefaults() {
    // The defaults record must be read first, because the cursors on the next line are made from
    // it.
    m_settings.InitialDefaultSignalStruct();
    m_cursors.makeCursors(ProbeDefault());

    Registers().CtrlReg = 0;
    Registers().StatusReg = 0;
    FreeThisDeviceAllMallocMemory();
    m_programming.resetRelayShadow();
    Setting().DeviceID = 0;
    Setting().DeviceVersion = 0;
    m_measurements.InitialThisSpectrum();
    Status().storeConnectStatus(CONNECT_STATUS_NOT_FOUND);

    // Only after the registers, buffers, relay shadow and ids are cleared do the acquisition
    // defaults, soft gain, calibration and cursor voltages start again; the cursors are
    // initialised without a pixel update.
    m_settings.applyAcquisitionDefaults();
    m_cursors.resetSoftAmplifier();
    m_calibration.reset();
    InitialDSOAllVoltageCursor(0);

    Status().storeRunStatus(0);
    ResetThreadsAndReConfigEvent();

    // There is one trigger condition per logic channel: 18 zeros, with the count kept equal to the
    // list size.
    Setting().pTriggerConditions.assign(ProbeQuantity, 0);
    Setting().TriggerConditionCount = ProbeQuantity;
    // The sample mode is derived from whatever frequency index the settings hold at this point.
    Setting().SampleMode = SampleModeOfIndex(Setting().FrequencyIndex);
    // The recorded programmed set-up is made equal to the one the programming part now holds.
    setProgrammed(m_programming.currentSetup());
}

void CVemora_MApp::loadCalibration() {
    readCurrentCalibration();
    SetThisDeviceConnectStatus(CONNECT_STATUS_INACTIVE);
}

void CVemora_MApp::readCurrentCalibration() {
    // The current calibration (block 2) when the instrument holds one, else the first one ever
    // made (block 1). A block that is not valid is not loaded: the calibration stays zero.
    if (CheckADJBlockHaveADJData(0))
        ReadDeviceADJValueToUSB_EEPROM(0);
    else if (CheckADJBlockHaveADJData(1))
        ReadDeviceADJValueToUSB_EEPROM(1);
}

// If BeginSignalSetUp fails, nothing is added and unlockFree is not called. unlockFree is reached
// only after it succeeded.
void CVemora_MApp::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    if (!BeginSignalSetUp(handle))
        return;
    const MsoProbeDefault& d = ProbeDefault();
    SignalLabel* analog = corvanta::addMixedSignalSet(handle, d.signalLabelDefaults(), d.sLAName, d.sDSOName);
    // The cursors and the spectrum keep this analog label until forgetSignals hands them null.
    m_cursors.attachSignal(analog);
    m_measurements.setSpectrumSignal(analog);
    if (handle->hDoneEvent)
        handle->hDoneEvent->set();
    if (handle->hExecEvent)
        handle->hExecEvent->set();
    unlockFree();
}

// ---- Connect status --------------------------------------------------------------------------

int CVemora_MApp::ThisDeviceIsConnected() {
    // Every status of 0 or below, including the negative ones, counts as not connected.
    return Status().connectStatus() > 0 ? 1 : 0;
}

// The status is read before the checks. A device that is open, held by a thread or suspended
// reports no change (0).
int CVemora_MApp::CheckThisDeviceChange() {
    const int status = Status().connectStatus();
    if (Transport().GetUSBHandleStatus())
        return 0;
    if (ThreadHoldsDevice())
        return 0;
    if (status == CONNECT_STATUS_SUSPEND)
        return 0;

    // Finding the instrument opens it, so it is closed again before the status is acted on.
    if (Transport().GetUSBDevice(GetSharedMemCtrl() ? &GetSharedMemCtrl()->USB_ALL_ID : nullptr)) {
        CloseUSB();
        if (status == CONNECT_STATUS_DISCONNECT) {
            SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
        } else if (status == CONNECT_STATUS_INACTIVE) {
            // Reading the calibration opens the device, which makes it connected.
            readCurrentCalibration();
            // GetDevice runs only when the calibration read left the status inactive; it opens and
            // powers the device, which is then closed again.
            if (Status().connectStatus() == CONNECT_STATUS_INACTIVE && GetDevice())
                CloseUSB();
        } else {
            return 0;
        }
        ThisDeviceIsBeginWork();
        return 1;
    }
    // If the device is not found and the status is negative, the status is kept. Otherwise the
    // threads stop and the status becomes disconnected, but a status of 0 still returns 0.
    if (status < 0)
        return 0;
    Stop_Thread_Device(0);
    Stop_Thread_ReadExtKey();
    SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
    return status != 0 ? 1 : 0;
}

// ---- Acquisition start (the threads: Vemora_MAppAcquisition.cpp) ----------------------------

// ---- Control bar --------------------------------------------------------------------------------

void CVemora_MApp::switchOff() {
    // The relays are released while the instrument still has power, and the FPGA goes off 200 ms
    // before the analog supply.
    Set_OSCO_All_Relay_Status(0);
    Transport().Set_FPGA_Power_Off();
    deviceSleepMs(200);
    Transport().Set_Analog_Power_Off();
}

void CVemora_MApp::forgetSignals() {
    m_cursors.attachSignal(nullptr);
    m_measurements.setSpectrumSignal(nullptr);
}

int CVemora_MApp::controlBarType() const {
    return DEVICE_TYPE_MSO;
}

// ---- Signals ----------------------------------------------------------------------------------

void CVemora_MApp::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                             const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, ProbeDefault().signalLabelDefaults());
}

// Each signal constructor is passed the label defaults of the model defaults record.
void CVemora_MApp::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                     SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    ::AddSignalUnderBus(handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source,
                        ProbeDefault().signalLabelDefaults());
}

SignalLabel* CVemora_MApp::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                  const std::string& name) {
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, ProbeDefault().signalLabelDefaults());
}

namespace {
// All enable checks here use this rule, except GetSignal_Can_Enable for a label.
constexpr corvanta::ChannelEnableRule kMsoEnableRule{17, 9};
}

int CVemora_MApp::CheckAllChannelEnable() {
    // The sample mode is refreshed first, so the double-mode test matches the current frequency
    // index.
    UpdateThisDeviceSampleMode();
    return corvanta::checkAllChannelEnableAndAnnounce(GetSharedMemCtrl(), ThisDeviceSampleModeIsDoubleMode() != 0,
                                                      kMsoEnableRule, FreeMutexWaitMs);
}

int CVemora_MApp::SetSignalEnable(SignalLabel* label, int on) {
    return corvanta::setSignalEnable(label, on, ThisDeviceSampleModeIsDoubleMode() != 0, kMsoEnableRule);
}

int CVemora_MApp::GetSignal_Can_Enable(const SignalLabel* label) const {
    return corvanta::signalCanEnable(label, ThisDeviceSampleModeIsDoubleMode() != 0);
}

int CVemora_MApp::GetSignal_Can_Enable(int source) const {
    return corvanta::signalCanEnable(source, ThisDeviceSampleModeIsDoubleMode() != 0, kMsoEnableRule);
}

// ---- Profile ------------------------------------------------------------------------------------

void CVemora_MApp::WriteCurrentSetToProfile() {
    // The cursor pointers are passed in index order, 0 to 3.
    const VoltageCursorData_Struct* const cursors[4] = {
        GetThisDeviceVoltageCursorSptr(0), GetThisDeviceVoltageCursorSptr(1), GetThisDeviceVoltageCursorSptr(2),
        GetThisDeviceVoltageCursorSptr(3)};
    m_settings.writeCurrentSet(cursors);
}

#include "Vemora_MApp.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ControlBarFactory.h"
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

CVemora_MApp::CVemora_MApp(std::unique_ptr<CCablor> transport)
    : InstrumentModule(std::move(transport), {.startWaitMs = 10000}, CommandRunStop) {}

CVemora_MApp::~CVemora_MApp() {
    // Threads, cursors, labels and the measurement record are ended and freed by the device
    // manager's removal calls before the object is deleted; what is left here is only memory. A
    // thread still running (a removal that skipped its calls) ends before anything it uses goes.
    stopAllThreads();
    DeleteThisDeviceVoltageCursor(pDCOffsetCursor);
    DeleteThisDeviceVoltageCursor(pTriggerCursor);
    DeleteThisDeviceVoltageCursor(pBar1Cursor);
    DeleteThisDeviceVoltageCursor(pBar2Cursor);
    delete pAutoCalResult;
}

// ---- Binding and start ---------------------------------------------------------------------

void CVemora_MApp::applyAcquisitionDefaults() {
    const MsoProbeDefault& d = ProbeDefault;
    DSOTriggerCondition = d.ucOSCO_Trigger_Set;
    VoltPerDivIndex = d.nVoltage_Per_DIV;
    ProbeIndex = d.nDSOProbe_Mux;
    PersistMode = d.nDSOPersistModeShowWave;
    InputMode = d.nDSOInputMode;
    RunType = d.nDSORunType;
    InterpolationOn = d.bDSONyquist;
    DrawLineMode = d.nDSODrawLineMode;
    OffsetMovesTrigger = d.bDCOffsetCatenaTriggerBar;
    TimePerDivIndex = d.nTime_Per_DIV_Index;
    TimeBaseMode = d.bTime_FrequenceModeSel;
    LASampleRateIndex = d.nLASampleRate;
    TriggerSource = d.nSel_Trigger_Source;
    MemoryNumber = d.usMemory_Size_Number;
    TriggerCount = d.usTrigger_Count;
    TriggerOutEnable = d.bEnable_TriggerOut;
    TriggerOutSignal = d.nTriggerOutSignalSEL;
    ExtButtonFunction = d.nExt_ButtonFunSEL;
    ExtTriggerCondition = d.ucEXT_Trigger_Set;
    ExtClockEdge = d.ucEXT_ClockEdge_Set;
    ExtClockPeriodText = d.sEXT_ClockPeriod;
    corvanta::TimeStringToSeconds(ExtClockPeriodText, ExtClockPeriodSec);
    std::int64_t ps = 0;
    if (corvanta::TimeStringToPicoseconds(ExtClockPeriodText, ps) && corvanta::PsToTimeUnits(ps, 1, 1))
        ExtClockPeriodNs = ps;
    else
        ExtClockPeriodNs = 0;
    Threshold[0] = d.fLATrigger_Voltage_Level_PODA;
    Threshold[1] = d.fLATrigger_Voltage_Level_PODB;
    UserThreshold[0] = d.fUserDefineVoltage_PODA;
    UserThreshold[1] = d.fUserDefineVoltage_PODB;
    SoftAmplifier = 1.0;
    UpdateThisDevice_nFrequence();
    const std::int64_t length = Convert_Memory_Number_To_Size(MemoryNumber);
    TriggerBarPos = CalTriggerBarPosFromPercent(length, d.fTriggerBar_Percent);
    TriggerDelay = length - TriggerBarPos;
    TriggerBarFlag = 0;
}

void CVemora_MApp::setUpFromDefaults() {
    InitialDefaultSignalStruct();

    const MsoProbeDefault& d = ProbeDefault;
    DeleteThisDeviceVoltageCursor(pDCOffsetCursor);
    DeleteThisDeviceVoltageCursor(pTriggerCursor);
    DeleteThisDeviceVoltageCursor(pBar1Cursor);
    DeleteThisDeviceVoltageCursor(pBar2Cursor);
    pDCOffsetCursor =
        NewThisDeviceVoltageCursor(nullptr, "DC Offset", corvanta::RGB(0, 0, 255), 0, 0.0, d.bShowDCOffserBar);
    pTriggerCursor =
        NewThisDeviceVoltageCursor(nullptr, "Trigger Vol", corvanta::RGB(255, 0, 0), 1, 0.0, d.bShowTriggerVoltageBar);
    pBar1Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 1 ", corvanta::RGB(0, 255, 255), 2, 0.0, d.bShowVoltageBar1);
    pBar2Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 2", corvanta::RGB(0, 255, 0), 3, 0.0, d.bShowVoltageBar2);

    Registers().CtrlReg = 0;
    Registers().StatusReg = 0;
    FreeThisDeviceAllMallocMemory();
    RelayReg = 0;
    DeviceID = 0;
    DeviceVersion = 0;
    pSpectrumData.clear();
    SpectrumLength = 0;
    pSpectrumSignal = nullptr;
    SpectrumShowWave = 0;
    Status().storeConnectStatus(CONNECT_STATUS_NOT_FOUND);

    applyAcquisitionDefaults();

    TriggerAdjust = 0;
    OffsetAdjust = 0;
    for (auto& row : OffsetCalTable)
        std::fill(std::begin(row), std::end(row), 0);
    for (int k = 0; k < 9; ++k)
        OffsetCalVoltage[k] = static_cast<float>(k - 4) * 0.1f;
    LAThresholdAdjust[0] = LAThresholdAdjust[1] = 0.0f;
    InitialDSOAllVoltageCursor(0);

    Status().storeRunStatus(0);
    ResetThreadsAndReConfigEvent();

    pTriggerConditions.assign(ProbeQuantity, 0);
    TriggerConditionCount = ProbeQuantity;
    SampleMode = SampleModeOfIndex(FrequencyIndex);
    m_programmed = currentSetup();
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

void CVemora_MApp::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    if (!BeginSignalSetUp(handle))
        return;
    SignalLabel* analog = corvanta::addMixedSignalSet(handle, ProbeDefault.signalLabelDefaults(), ProbeDefault.sLAName,
                                                      ProbeDefault.sDSOName);
    for (VoltageCursorData_Struct* cursor : {pDCOffsetCursor, pTriggerCursor, pBar1Cursor, pBar2Cursor}) {
        if (cursor)
            cursor->pSignal = analog;
    }
    if (pAutoCalResult)
        pAutoCalResult->pSignal = analog;
    pSpectrumSignal = analog;
    if (handle->hDoneEvent)
        handle->hDoneEvent->set();
    if (handle->hExecEvent)
        handle->hExecEvent->set();
    unlockFree();
}

// ---- Connect status --------------------------------------------------------------------------

int CVemora_MApp::ThisDeviceIsConnected() {
    return Status().connectStatus() > 0 ? 1 : 0;
}

int CVemora_MApp::CheckThisDeviceChange() {
    const int status = Status().connectStatus();
    if (Transport().GetUSBHandleStatus())
        return 0;
    if (status == CONNECT_STATUS_CONNECTED && (Status().runStatus() || Threads().runKeyStatus()))
        return 0;
    if (status == CONNECT_STATUS_SUSPEND)
        return 0;

    if (Transport().GetUSBDevice(GetSharedMemCtrl() ? &GetSharedMemCtrl()->USB_ALL_ID : nullptr)) {
        CloseUSB();
        if (status == CONNECT_STATUS_DISCONNECT) {
            SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
        } else if (status == CONNECT_STATUS_INACTIVE) {
            // Reading the calibration opens the device, which makes it connected.
            readCurrentCalibration();
            if (Status().connectStatus() == CONNECT_STATUS_INACTIVE && GetDevice())
                CloseUSB();
        } else {
            return 0;
        }
        ThisDeviceIsBeginWork();
        return 1;
    }
    if (status < 0)
        return 0;
    Stop_Thread_Device(0);
    Stop_Thread_ReadExtKey();
    SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
    return status != 0 ? 1 : 0;
}

// ---- Acquisition start (the threads: Vemora_MAppAcquisition.cpp) ----------------------------

int CVemora_MApp::Device_BeginCapture() {
    ForcedTrigger = 0;
    if (!GetDevice()) {
        // A device that was never found keeps that status, so that it is still searched for.
        if (Status().connectStatus() != CONNECT_STATUS_NOT_FOUND)
            SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        return 0;
    }
    if (Reset_Device()) {
        // Running before the set-up: the set-up then records the gain of the capture to come.
        SetThisDeviceRunStatus(1);
        std::lock_guard settings(SettingsMutex());
        if (Config_Device(0) && Initial_Device()) {
            ClearWorkStatusPipe();
            Clear_Device_Status();
            if (Start_Device())
                return 1;
        }
    }
    SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
    SetThisDeviceRunStatus(0); // the acquisition never ran
    CloseUSB();
    return 0;
}

// ---- Control bar --------------------------------------------------------------------------------

namespace {

corvanta::ControlBarFactory* barFactory() {
    return corvanta::controlBarFactory(DEVICE_TYPE_MSO);
}

} // namespace

CSizingControlBar* CVemora_MApp::CreateThisDeviceCtrlDialog(QMainWindow* frame, corvanta::MessageTarget kivaroPage,
                                                            std::vector<CSizingControlBar*>& bars, int n, int mode) {
    CSizingControlBar* bar = nullptr;
    if (corvanta::ControlBarFactory* factory = barFactory())
        bar = factory->createBar(*this, frame, bars, n, mode);
    // The device's part: where its reports go (also without a bar, so the status stays visible).
    Status().setKivaroPage(kivaroPage);
    Status().reportConnectStatus();
    return bar;
}

CSizingControlBar* CVemora_MApp::CloseThisDeviceBar() {
    // The bar and its pages go first, so the threads stopped below post nothing to a page.
    CSizingControlBar* former = nullptr;
    if (pCtrlBar)
        if (corvanta::ControlBarFactory* factory = barFactory())
            former = factory->closeBar(*this);
    CloseDevice();
    return former;
}

void CVemora_MApp::switchOff() {
    Set_OSCO_All_Relay_Status(0);
    Transport().Set_FPGA_Power_Off();
    deviceSleepMs(200);
    Transport().Set_Analog_Power_Off();
}

void CVemora_MApp::forgetSignals() {
    for (VoltageCursorData_Struct* cursor : {pDCOffsetCursor, pTriggerCursor, pBar1Cursor, pBar2Cursor}) {
        if (cursor)
            cursor->pSignal = nullptr;
    }
    if (pAutoCalResult)
        pAutoCalResult->pSignal = nullptr;
    pSpectrumSignal = nullptr;
}

int CVemora_MApp::ThisDeviceCtrlBarIsWindow() {
    corvanta::ControlBarFactory* factory = barFactory();
    return pCtrlBar && factory ? factory->barIsWindow(*this) : 0;
}

int CVemora_MApp::ThisDeviceCtrlBarIsVisible() {
    corvanta::ControlBarFactory* factory = barFactory();
    return pCtrlBar && factory ? factory->barIsVisible(*this) : 0;
}

void CVemora_MApp::ThisDeviceCtrlBarShowBar() {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->showBar(*this);
}

void CVemora_MApp::GetDeviceCtrlBarRect(QRect* rect) {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->barRect(*this, rect);
}

void CVemora_MApp::DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* rect, int flag) {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->dockBarOnRect(*this, frame, dockBarId, rect, flag);
}

void CVemora_MApp::DockControlBarLeftOf(QMainWindow* frame, CSizingControlBar* otherBar) {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->dockBarLeftOf(*this, frame, otherBar);
}

void CVemora_MApp::UpdateWindowText() {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->updateWindowText(*this);
}

void CVemora_MApp::UpdateProbeList() {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->updateProbeList(*this);
}

void CVemora_MApp::UpdateNormalPage() {
    if (corvanta::ControlBarFactory* factory = barFactory(); pCtrlBar && factory)
        factory->updateNormalPage(*this);
}

// ---- Signals ----------------------------------------------------------------------------------

void CVemora_MApp::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                             const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, ProbeDefault.signalLabelDefaults());
}

void CVemora_MApp::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                     SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    ::AddSignalUnderBus(handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source,
                        ProbeDefault.signalLabelDefaults());
}

SignalLabel* CVemora_MApp::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                  const std::string& name) {
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, ProbeDefault.signalLabelDefaults());
}

namespace {
constexpr corvanta::ChannelEnableRule kMsoEnableRule{17, 9};
}

int CVemora_MApp::CheckAllChannelEnable() {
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

// ---- Measurements -------------------------------------------------------------------------------

void CVemora_MApp::InitialThisDeviceAutoCalResult() {
    std::lock_guard settings(SettingsMutex());
    if (!pAutoCalResult)
        pAutoCalResult = new AutoCalResultStatus;
    AutoCalResultStatus& r = *pAutoCalResult;
    r = AutoCalResultStatus{};
    r.pSignal = pSpectrumSignal;
    if (GetSharedMemCtrl()) {
        for (std::uint8_t b : GetSharedMemCtrl()->USB_ALL_ID.SerialNumber)
            r.IDArray.push_back(b);
    } else {
        r.IDArray.assign(8, 0);
    }
    r.IDArray.push_back(0);
    UpdateThisDeviceAllVoltageCursorRealVol();
}

void CVemora_MApp::RemoveThisDeviceAutoCalResult() {
    std::lock_guard settings(SettingsMutex());
    delete pAutoCalResult;
    pAutoCalResult = nullptr;
}

AutoCalResultStatus* CVemora_MApp::GetThisDeviceAutoCalResultSPtr(int channel) {
    return channel == 0 ? pAutoCalResult : nullptr;
}

// ---- Spectrum input -----------------------------------------------------------------------------

const double* CVemora_MApp::GetThisDeviceSpectrumDataPtr(int) {
    return SpectrumLength > 0 && static_cast<std::size_t>(SpectrumLength) <= pSpectrumData.size() ? pSpectrumData.data()
                                                                                                  : nullptr;
}

int CVemora_MApp::GetThisDeviceSpectrumDataLength(int) {
    return GetThisDeviceSpectrumDataPtr(0) ? SpectrumLength : 0;
}

corvanta::COLORREF CVemora_MApp::GetThisDeviceSpectrumWaveColor(int) {
    return pSpectrumSignal ? pSpectrumSignal->BusColor : 0;
}

std::string CVemora_MApp::GetThisDeviceSpectrumChannelName(int) {
    return pSpectrumSignal ? pSpectrumSignal->Name : std::string();
}

// ---- Model defaults -----------------------------------------------------------------------------

void CVemora_MApp::InitialDefaultSignalStruct() {
    ProbeDefault = MsoProbeDefault::read(corvanta::Profile::current());
}

void CVemora_MApp::WriteDefaultSetToProfile() {
    ProbeDefault.write(corvanta::Profile::current());
}

void CVemora_MApp::WriteCurrentSetToProfile() {
    if (!ProbeDefault.bExitApplytoDefault)
        return;
    corvanta::Profile* p = corvanta::Profile::current();
    if (!p)
        return;
    // The record itself stays as it is: only the profile carries the settings to the next device.
    MsoProbeDefault current = ProbeDefault;
    current.bTime_FrequenceModeSel = TimeBaseMode;
    current.usMemory_Size_Number = MemoryNumber;
    const std::int64_t length = Convert_Memory_Number_To_Size(MemoryNumber);
    current.fTriggerBar_Percent =
        static_cast<float>(static_cast<double>(TriggerBarPos + 1) / static_cast<double>(length) * 100.0);
    current.nSel_Trigger_Source = TriggerSource;
    current.ucOSCO_Trigger_Set = DSOTriggerCondition;
    current.ucEXT_Trigger_Set = ExtTriggerCondition;
    current.usTrigger_Count = TriggerCount;
    current.nDSOInputMode = InputMode;
    current.nDSORunType = RunType;
    current.nDSOProbe_Mux = ProbeIndex;
    current.nDSOPersistModeShowWave = PersistMode;
    current.bDSONyquist = InterpolationOn;
    current.nDSODrawLineMode = DrawLineMode;
    current.bEnable_TriggerOut = TriggerOutEnable;
    current.nTriggerOutSignalSEL = TriggerOutSignal;
    current.nExt_ButtonFunSEL = ExtButtonFunction;
    current.ucEXT_ClockEdge_Set = ExtClockEdge;
    current.sEXT_ClockPeriod = ExtClockPeriodText;
    current.nTime_Per_DIV_Index = TimePerDivIndex;
    current.nLASampleRate = LASampleRateIndex;
    current.nVoltage_Per_DIV = VoltPerDivIndex;
    current.fUserDefineVoltage_PODA = UserThreshold[0];
    current.fUserDefineVoltage_PODB = UserThreshold[1];
    current.fLATrigger_Voltage_Level_PODA = Threshold[0];
    current.fLATrigger_Voltage_Level_PODB = Threshold[1];
    if (pDCOffsetCursor)
        current.dDSOCH1_DCOffsetCursorRealVoltage = pDCOffsetCursor->RealVoltage;
    if (pTriggerCursor)
        current.dDSOCH1_TriggerCursorRealVoltage = pTriggerCursor->RealVoltage;
    if (pBar1Cursor)
        current.dDSOCH1_VolCursor1RealVoltage = pBar1Cursor->RealVoltage;
    if (pBar2Cursor)
        current.dDSOCH1_VolCursor2RealVoltage = pBar2Cursor->RealVoltage;
    current.writeAcquisition(p);
}

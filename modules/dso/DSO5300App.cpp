// The device object: construction, binding to its control block, signals, status and the
// device's part of the control bar.
#include "DSO5300App.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/DeviceBlock.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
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

std::string bitName(const std::string& base, int bit) {
    return base + "_Bit" + std::to_string(bit);
}

} // namespace

CDSO5300App::CDSO5300App() : CDSO5300App(corvanta::makeTransport()) {}

CDSO5300App::CDSO5300App(std::unique_ptr<CCablor> transport)
    : InstrumentModule(
          std::move(transport),
          {.startWaitMs = 2000, .stopAnswersOnlyARun = true, .reportRestartNote = false, .resumeSettleMs = 1000},
          IdRunStop) {}

CDSO5300App::~CDSO5300App() {
    stopAllThreads();
    for (DSO_CHn_Struct& ch : Setting.CH) {
        DeleteThisDeviceVoltageCursor(ch.pDCOffsetCursor);
        DeleteThisDeviceVoltageCursor(ch.pTriggerCursor);
        DeleteThisDeviceVoltageCursor(ch.pBar1Cursor);
        DeleteThisDeviceVoltageCursor(ch.pBar2Cursor);
        delete ch.pAutoCalResult;
        ch.pAutoCalResult = nullptr;
    }
}

void CDSO5300App::InitialDefaultSignalStruct() {
    DefaultSet = DSODefaultSet_Struct::read(corvanta::Profile::current());
}

// ---- Binding ----------------------------------------------------------------------------------------

void CDSO5300App::setUpFromDefaults() {
    InitialDefaultSignalStruct();
    const DSODefaultSet_Struct& d = DefaultSet;
    DeviceSetting_Struct& s = Setting;

    for (DSO_CHn_Struct& ch : s.CH) {
        DeleteThisDeviceVoltageCursor(ch.pDCOffsetCursor);
        DeleteThisDeviceVoltageCursor(ch.pTriggerCursor);
        DeleteThisDeviceVoltageCursor(ch.pBar1Cursor);
        DeleteThisDeviceVoltageCursor(ch.pBar2Cursor);
        ch.pDCOffsetCursor = NewThisDeviceVoltageCursor(nullptr, "DC Offset", 0xFF0000, 0, 0.0, d.bShowDCOffserBar);
        ch.pTriggerCursor = NewThisDeviceVoltageCursor(nullptr, "Trigger Vol", 255, 1, 0.0, d.bShowTriggerVoltageBar);
        ch.pBar1Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 1 ", 0xFFFF00, 2, 0.0, d.bShowVoltageBar1);
        ch.pBar2Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 2", 0x00FF00, 3, 0.0, d.bShowVoltageBar2);
    }

    Registers().CtrlReg = 0;
    Registers().StatusReg = 0;
    nCaptureLength = nTriggerPosition = nRawLength = 0;
    pRawBuffer.clear();
    s.usDeviceID = 0;
    s.usDeviceVersion = 0;
    Status().storeConnectStatus(CONNECT_STATUS_NOT_FOUND);

    s.bTime_FrequenceModeSel = d.bTime_FrequenceModeSel;
    s.nTime_Per_DIV_Index = d.nTime_Per_DIV_Index;
    s.nSampleRate = d.nSampleRate;
    UpdateThisDevice_nFrequence();
    s.ucOSCO_Trigger_Set = d.ucOSCO_Trigger_Set;
    s.nDSOPersistModeShowWave = d.nDSOPersistModeShowWave;
    s.nDSORunType = d.nDSORunType;
    s.bDSONyquist = d.bDSONyquist;
    s.nDSODrawLineMode = d.nDSODrawLineMode;
    s.bDCOffsetCatenaTriggerBar = d.bDCOffsetCatenaTriggerBar;
    s.nDSO_BW_Limit = d.nDSO_BW_Limit;
    s.bForcedTrigger = 0;

    for (int c = 0; c < 2; ++c) {
        DSO_CHn_Struct& ch = s.CH[c];
        ch.pSamples.clear();
        ch.nSampleCount = 0;
        ch.pInterpolated.clear();
        ch.nInterpolatedCount = 0;
        ch.pSpectrum.clear();
        ch.nSpectrumLength = 0;
        ch.bSpectrumPending = false;
        ch.bSpectrumShow = 0;
        ch.pChannelLabel = nullptr;
        ch.nDSOCHnVoltage_Per_DIV = d.CH[c].nDSOCHnVoltage_Per_DIV;
        ch.nDSOCHnProbe_Mux = d.CH[c].nDSOCHnProbe_Mux;
        ch.nDSOCHnInputMode = d.CH[c].nDSOCHnInputMode;
        ch.dSoftAmplifier = 1.0;
    }
    InitialDSOAllVoltageCursor(0);

    for (DSO_CHn_Struct& ch : s.CH) {
        ch.nTriggerAdjust = 0;
        ch.nPhase2Adjust = 0;
        for (auto& row : ch.nPhase1Table)
            std::fill(std::begin(row), std::end(row), 0);
        for (int k = 0; k < 9; ++k)
            ch.fOffsetPoint[k] = -0.4f + 0.1f * static_cast<float>(k);
    }
    s.nLaneOffset = 0;

    s.nSel_Trigger_Source = d.nSel_Trigger_Source;
    s.usMemory_Size_Number = d.usMemory_Size_Number;
    const std::int64_t length = Convert_Memory_Number_To_Size(s.usMemory_Size_Number);
    s.llTriggerBarPos = CalTriggerBarPosFromPercent(length, d.fTriggerBar_Percent);
    s.bTriggerBarFlag = 0;
    s.llTriggerDelay = length - s.llTriggerBarPos - 1;

    s.nPulseWidthCompareType = d.nPulseWidthCompareType;
    s.sPulseWidthTimeValue1 = d.sPulseWidthTimeValue1;
    s.sPulseWidthTimeValue2 = d.sPulseWidthTimeValue2;
    s.bEnable_TriggerOut = d.bEnable_TriggerOut;
    s.nTriggerOutSignalSEL = d.nTriggerOutSignalSEL;
    s.nExt_ButtonFunSEL = d.nExt_ButtonFunSEL;
    s.ucEXT_Trigger_Set = d.ucEXT_Trigger_Set;
    s.usTrigger_Count = d.usTrigger_Count;

    Status().storeRunStatus(0);
    ResetThreadsAndReConfigEvent();

    UpdateThisDeviceSampleMode();
    m_programmed = currentSetup();
}

void CDSO5300App::loadCalibration() {
    // The current block when the instrument holds one, else the factory block; without either the
    // corrections stay zero.
    for (int c = 0; c < 2; ++c) {
        if (CheckADJBlockHaveADJData(c, 0))
            ReadDeviceADJValueToUSB_EEPROM(c, 0);
        else if (CheckADJBlockHaveADJData(c, 1))
            ReadDeviceADJValueToUSB_EEPROM(c, 1);
    }
}

// ---- Signals ----------------------------------------------------------------------------------------

void CDSO5300App::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    if (!BeginSignalSetUp(handle))
        return;

    SignalLabel* bus[2] = {};
    for (int c = 0; c < 2; ++c) {
        const DSOChannelDefault& d = DefaultSet.CH[c];
        bus[c] = ::AddBus(handle, 2, 1, d.nDSOCHnImageIndex, d.sDSOCHnName, DefaultSet.signalLabelDefaults(c));
        if (!bus[c])
            continue;
        bus[c]->BusColor = d.rDSOCHnWave_Line_Color;
        bus[c]->BusPenWidth = d.nDSOCHnWave_Pixel;
        ReSetAllSignalLabelPen_Brush(bus[c]);
        bus[c]->ClassIndex = c;
        bus[c]->ChannelFlag = 1;
    }
    for (int c = 0; c < 2; ++c) {
        DSO_CHn_Struct& ch = Setting.CH[c];
        for (VoltageCursorData_Struct* cursor : {ch.pDCOffsetCursor, ch.pTriggerCursor, ch.pBar1Cursor, ch.pBar2Cursor})
            if (cursor)
                cursor->pSignal = bus[c];
        if (ch.pAutoCalResult)
            ch.pAutoCalResult->pSignal = bus[c];
        ch.pChannelLabel = bus[c];
    }
    for (int c = 0; c < 2; ++c) {
        if (!bus[c])
            continue;
        const std::string& name = DefaultSet.CH[c].sDSOCHnName;
        for (int bit = 7; bit >= 0; --bit)
            ::AddSignalUnderBus(handle, 1, 1, 1, bus[c], bit, bitName(name, bit), 8 * c + bit,
                                DefaultSet.signalLabelDefaults(c));
    }
    corvanta::StoreHandOver::makeFree(handle);
    for (int i = 0; i < GetThisDeviceVoltageCursorSize(); ++i)
        UpdateThisDeviceVoltageCursorY_OffsetPixel(GetThisDeviceVoltageCursorSptr(i));
    unlockFree();
}

void CDSO5300App::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                            const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, DefaultSet.signalLabelDefaults(0));
}

void CDSO5300App::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                    SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    const int channel = bus && bus->ClassIndex == 1 ? 1 : 0;
    ::AddSignalUnderBus(handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source,
                        DefaultSet.signalLabelDefaults(channel));
}

SignalLabel* CDSO5300App::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                 const std::string& name) {
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, DefaultSet.signalLabelDefaults(0));
}

int CDSO5300App::CheckAllChannelEnable() {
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
    return status == CONNECT_STATUS_INACTIVE || status == CONNECT_STATUS_DISCONNECT ? 0 : 1;
}

void CDSO5300App::postToPage(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) {
    corvanta::ModuleHost::postTo(NormalPageWindow(), message, wParam, lParam);
}

// ---- Control bar ------------------------------------------------------------------------------------

std::string CDSO5300App::BarStateProfileName() const {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = BarStateKey;
    if (!GetSharedMemCtrl())
        return name;
    name += '_';
    for (std::uint8_t b : GetSharedMemCtrl()->USB_ALL_ID.SerialNumber) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

CSizingControlBar* CDSO5300App::CreateThisDeviceCtrlDialog(QMainWindow*, corvanta::MessageTarget kivaroPage,
                                                           std::vector<CSizingControlBar*>&, int, int) {
    Status().setKivaroPage(kivaroPage);
    Status().reportConnectStatus();
    return nullptr;
}

CSizingControlBar* CDSO5300App::CloseThisDeviceBar() {
    CloseDevice();
    return nullptr;
}

void CDSO5300App::switchOff() {
    Set_OSCO_All_Relay_Status(0, 0);
    deviceSleepMs(200);
    Transport().Set_FPGA_Power_Off();
    deviceSleepMs(200);
}

void CDSO5300App::forgetSignals() {
    for (DSO_CHn_Struct& ch : Setting.CH) {
        for (VoltageCursorData_Struct* cursor : {ch.pDCOffsetCursor, ch.pTriggerCursor, ch.pBar1Cursor, ch.pBar2Cursor})
            if (cursor)
                cursor->pSignal = nullptr;
        if (ch.pAutoCalResult)
            ch.pAutoCalResult->pSignal = nullptr;
        ch.pChannelLabel = nullptr;
    }
}

// ---- Measurement records ------------------------------------------------------------------------

void CDSO5300App::InitialThisDeviceAutoCalResult() {
    for (DSO_CHn_Struct& ch : Setting.CH) {
        if (!ch.pAutoCalResult)
            ch.pAutoCalResult = new AutoCalResultStatus;
        AutoCalResultStatus& r = *ch.pAutoCalResult;
        std::vector<unsigned> ids = std::move(r.IDArray); // each call appends again
        r = AutoCalResultStatus{};
        r.IDArray = std::move(ids);
        if (GetSharedMemCtrl()) {
            for (std::uint8_t b : GetSharedMemCtrl()->USB_ALL_ID.SerialNumber)
                r.IDArray.push_back(b);
        } else {
            r.IDArray.insert(r.IDArray.end(), 8, 0u);
        }
        r.IDArray.push_back(0);
        r.pSignal = ch.pChannelLabel;
    }
}

void CDSO5300App::RemoveThisDeviceAutoCalResult() {
    // The acquisition thread writes into the records: it must be gone first.
    stopAllThreads();
    for (DSO_CHn_Struct& ch : Setting.CH) {
        delete ch.pAutoCalResult;
        ch.pAutoCalResult = nullptr;
    }
}

AutoCalResultStatus* CDSO5300App::GetThisDeviceAutoCalResultSPtr(int channel) {
    return channel == 0 || channel == 1 ? Setting.CH[channel].pAutoCalResult : nullptr;
}

// ---- Spectrum input -------------------------------------------------------------------------------

const double* CDSO5300App::GetThisDeviceSpectrumDataPtr(int channel) {
    if (channel != 0 && channel != 1)
        return nullptr;
    std::lock_guard settings(SettingsMutex());
    DSO_CHn_Struct& ch = Setting.CH[channel];
    if (ch.bSpectrumPending)
        fillSpectrumBlock(ch, ch.pSamples.data(), std::min(ch.nSpectrumLength, static_cast<int>(ch.pSamples.size())));
    return ch.pSpectrum.empty() ? nullptr : ch.pSpectrum.data();
}

int CDSO5300App::GetThisDeviceSpectrumDataLength(int channel) {
    if (channel != 0 && channel != 1)
        return 0;
    const DSO_CHn_Struct& ch = Setting.CH[channel];
    return std::min<int>(ch.nSpectrumLength, static_cast<int>(ch.pSpectrum.size()));
}

corvanta::COLORREF CDSO5300App::GetThisDeviceSpectrumWaveColor(int channel) {
    if (channel != 0 && channel != 1)
        return 0;
    const SignalLabel* label = Setting.CH[channel].pChannelLabel;
    return label ? label->BusColor : 0;
}

void CDSO5300App::SetThisDeviceSpectrumShowWave(int channel, int show) {
    if (channel == 0 || channel == 1)
        Setting.CH[channel].bSpectrumShow = show;
}

int CDSO5300App::GetThisDeviceSpectrumShowWave(int channel) {
    return channel == 0 || channel == 1 ? Setting.CH[channel].bSpectrumShow : 0;
}

std::string CDSO5300App::GetThisDeviceSpectrumChannelName(int channel) {
    if (channel != 0 && channel != 1)
        return {};
    const SignalLabel* label = Setting.CH[channel].pChannelLabel;
    return label ? label->Name : std::string();
}

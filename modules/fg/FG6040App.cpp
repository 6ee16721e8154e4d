// The device object: construction, data initialisation, signals, status, the stream's read-out and
// the counters' rates.
#include "FG6040App.h"

#include "CounterScales.h"

#include "kit/ModuleHost.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "profile/Profile.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "text/UnitText.h"
#include "usb/Cablor.h"

#include <cmath>

// The default constructor builds the process's transport with corvanta::makeTransport and hands it
// to the other constructor, so both paths share one set-up.
CFG6040App::CFG6040App() : CFG6040App(corvanta::makeTransport()) {}

// The module base takes ownership of the transport, and IdRunStop is the command it uses for run
// and stop.
CFG6040App::CFG6040App(std::unique_ptr<CCablor> transport) : InstrumentModule(std::move(transport), {}, IdRunStop) {}

int CFG6040App::controlBarType() const {
    return DEVICE_TYPE_FG;
}

CFG6040App::~CFG6040App() {
    // The device thread uses every part: it ends before they go.
    stopAllThreads();
}

// ---- Data initialisation ----------------------------------------------------------------------------

void CFG6040App::setUpFromDefaults() {
    // The defaults are read again from the current profile on each set-up, so anything
    // WriteDefaultSetToProfile stored takes effect here.
    m_defaults = FG6040DefaultSet_Struct::read(corvanta::Profile::current());
    const FG6040DefaultSet_Struct& d = m_defaults;
    // The register shadows are cleared, the stream's memory is released and the connect status is
    // reset before the settings are rebuilt.
    Registers().CtrlReg = 0;
    Registers().StatusReg = 0;
    m_stream.release();
    Status().storeConnectStatus(CONNECT_STATUS_NOT_FOUND);

    FgDeviceSetting s; // the generator's state and the readings start from their first values
    // 0xFFFF marks the DDS control word as unknown, as Device_EndThread does, so the next
    // programming writes it out.
    s.usDDSControlWord = 0xFFFF;
    s.bSyncSel = 1;
    s.nFC0Quantity = d.nFC0_Signal_Source;
    s.bFC0LowFreqInput = d.bFC_Height_Low_Frequence_SEL;
    s.bFC0AutoMode = d.bFC0_Auto_Mode;
    s.nFC0ClockIndex = d.nFC0_Time_Scale;
    s.nFC0GateIndex = d.nFC0_Frequency_Scale;
    s.nRunType = d.nDSORunType;
    s.bTimeFrequenceMode = d.bTime_FrequenceModeSel;
    s.nTriggerSource = d.nSel_Trigger_Source;
    s.usMemorySizeNumber = d.usMemory_Size_Number;
    // The memory size number is turned into a depth in samples, which the trigger bar and delay
    // are measured against.
    const std::int64_t samples = FgStream::Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
    // The percentage is capped at 100, and zero or a negative value puts the bar at 0.
    const int percent = std::min(d.nTriggerBar_Percent, 100);
    // For example, 1000 samples at 25 % gives trunc(1000 × 0.25) − 1 = 249; 100 % gives 999; 0 %
    // gives 0. The product is taken in float, so a large depth can round before the truncation.
    s.llTriggerBar =
        percent <= 0
            ? 0
            : static_cast<std::int64_t>(std::trunc(static_cast<float>(samples) * static_cast<float>(percent * 0.01))) -
                  1;
    // The delay is chosen so that bar + delay + 1 equals the depth: 1000 − 249 − 1 = 750, and 100
    // % leaves 0.
    s.llTriggerDelay = samples - s.llTriggerBar - 1;
    s.bTriggerBarFlag = 0;
    s.usTriggerCount = d.usTrigger_Count;
    s.nExtButtonFunction = d.nExt_ButtonFunSEL;
    s.nTriggerOutSignal = d.nTriggerOutSignalSEL;
    s.bEnableTriggerOut = d.bEnable_TriggerOut;
    s.ucEXTTriggerSet = d.ucEXT_Trigger_Set;
    s.ucEXTClockEdge = d.ucEXT_ClockEdge_Set;
    s.setEXTClockPeriod(d.sEXT_ClockPeriod);
    s.fUserDefineVoltage = d.fUserDefineVoltage_PODA;
    s.fTriggerVoltage = d.fLATrigger_Voltage_Level_PODA;
    // The settings are built in a local object and copied into m_setting in one assignment.
    m_setting = s;

    Status().storeRunStatus(0);
    ResetThreadsAndReConfigEvent();
}

// ---- Signals ----------------------------------------------------------------------------------------

void CFG6040App::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    // If BeginSignalSetUp refuses, nothing is added and the store is neither made free nor
    // unlocked.
    if (!BeginSignalSetUp(handle))
        return;
    const corvanta::LogicDefaults& d = m_defaults;
    SignalLabel* bus = ::AddBus(handle, 1, 0, d.nLABusImageIndex, d.sLAName + "POD A", d.signalLabelDefaults());
    // Channels are added only when the bus was created. Each channel n from 23 down to 0 uses n as
    // both its bit index and its source.
    if (bus)
        for (int n = ProbeQuantity - 1; n >= 0; --n)
            ::AddSignalUnderBus(handle, 1, 0, d.nLAChannelImageIndex, bus, n, d.sLAName + "_A" + std::to_string(n), n,
                                d.signalLabelDefaults());
    // The store is made free only after all labels exist, and only then is unlockFree called.
    corvanta::StoreHandOver::makeFree(handle);
    unlockFree();
}

// These overrides forward to the kit's free functions and add the label defaults taken from
// m_defaults.
void CFG6040App::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, m_defaults.signalLabelDefaults());
}

void CFG6040App::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                   SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    ::AddSignalUnderBus(handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source,
                        m_defaults.signalLabelDefaults());
}

SignalLabel* CFG6040App::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                const std::string& name) {
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, m_defaults.signalLabelDefaults());
}

void CFG6040App::ThisDeviceIsBeginWork() {
    Run_Thread_ReadExtKey();
}

// ---- Status -----------------------------------------------------------------------------------------

int CFG6040App::ThisDeviceIsConnected() {
    // Only the inactive and disconnected statuses count as not connected. Every other status,
    // including not found or suspended, returns 1.
    const int status = Status().connectStatus();
    return status == CONNECT_STATUS_INACTIVE || status == CONNECT_STATUS_DISCONNECT ? 0 : 1;
}

void CFG6040App::postToPage(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) {
    corvanta::ModuleHost::postTo(NormalPageWindow(), message, wParam, lParam);
}

void CFG6040App::SetControlBar(CPropSheetBar* bar, CFG6040_NormalPage* page) {
    pCtrlBar = bar;
    pNormalPage = page;
}

// ---- Rates and the stream -----------------------------------------------------------------------------

double CFG6040App::GetThisDeviceSampleRate() {
    // The settings lock gives a consistent view of m_setting while the page may be changing it.
    // The same lock is taken in the three getters below.
    std::lock_guard settings(SettingsMutex());
    return corvanta::fg::FC0RecordRate(m_setting);
}

std::int64_t CFG6040App::GetThisDeviceTimeBase() {
    std::lock_guard settings(SettingsMutex());
    return corvanta::fg::FC0RecordPeriodNs(m_setting);
}

double CFG6040App::GetFC1SampleRate() {
    std::lock_guard settings(SettingsMutex());
    return corvanta::fg::FC1Rate(m_setting);
}

int CFG6040App::CheckFC_IS_FrequenceCounter_Mode() {
    std::lock_guard settings(SettingsMutex());
    return corvanta::fg::CheckFC_IS_FrequenceCounter_Mode(m_setting) ? 1 : 0;
}

void CFG6040App::InitialFIFOReadSetData(SharedMemControlHandle* handle, int reset, double timeBase,
                                        std::int64_t originNs) {
    m_stream.InitialFIFOReadSetData(handle, reset, timeBase, originNs);
}

// The flag argument is ignored, and the method returns 1 on every path.
int CFG6040App::Read_RAM_Data(int) {
    const FgProgramming::Reading reading = m_programming.FC0Reading();
    // The reading number is compared with the one last streamed, so each FC0 reading is appended
    // once. A pass in which only FC1 finished leaves the number unchanged.
    if (reading.number == m_streamedReading)
        return 1; // no new reading
    m_streamedReading = reading.number;
    // The rate and period come from the settings the reading was taken under, not from the current
    // m_setting. A reading taken before a change therefore keeps its own timing.
    const double rate = corvanta::fg::FC0RecordRate(reading.setup);
    const std::int64_t periodNs = corvanta::fg::FC0RecordPeriodNs(reading.setup);
    const int pauseMs =
        m_stream.appendReading(GetSharedMemCtrl(), reading.setup.llFC0Count, reading.atNs, rate, periodNs);
    // appendReading returns a pause in milliseconds, which is taken only after the store has been
    // given back.
    if (pauseMs > 0)
        PauseAfterStoreGivenBack(pauseMs);
    return 1;
}

/*
 * Holds what every instrument does alike. Most interface and framework calls forward to the status
 * object, the register protocol or the thread manager. Control-bar calls go to the factory
 * registered for the model's bar type, and only when the model has a bar. The rest ties a device's
 * life to its control block: binding starts it, and set-up happens under the block's Free mutex
 * and the settings lock. It also covers opening and re-finding the instrument by identity.
 * CloseDevice ends that life once, stopping the threads, switching the instrument off, and freeing
 * the labels and buffers.
 */
#include "InstrumentModule.h"

#include "ControlBarFactory.h"
#include "DeviceBlock.h"
#include "ModuleHost.h"
#include "ProbeSection.h"
#include "SignalList.h"
#include "WaitDispatch.h"
#include "kernel/Event.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

namespace corvanta {

// Members are built in declaration order, so m_usb exists before m_reg and m_threads take *m_usb.
// The status lambda reads m_block each time it is called, so it sees a later BindControlBlock.
InstrumentModule::InstrumentModule(std::unique_ptr<CCablor> transport, const DeviceThreadRules& rules,
                                   unsigned int runStopCommand)
    : m_usb(std::move(transport)), m_status([this] { return m_block; }), m_reg(*m_usb, &m_status),
      m_runStopCommand(runStopCommand), m_threads(*this, m_status, *m_usb, rules) {}

InstrumentModule::~InstrumentModule() {
    m_threads.stopAll();
}

void InstrumentModule::ResetThreadsAndReConfigEvent() {
    m_threads.resetFlags();
    // Without a bound block there is no event, and ReConfigEvent then gives null.
    m_reconfig = m_block ? makeReConfigEvent(*m_block) : nullptr;
}

int InstrumentModule::Initial_Device_Data(SharedMemControlHandle* handle) {
    // The module is bound even to a null handle, which leaves it unbound and gives 0 before any
    // opening.
    BindControlBlock(handle);
    if (!handle)
        return 0;
    if (lockFree(FreeMutexWaitMs)) {
        {
            // Here the settings lock is taken inside the Free mutex. When that mutex is not had
            // within FreeMutexWaitMs, the defaults are skipped but the instrument is still opened.
            std::lock_guard settings(m_settingsMutex);
            setUpFromDefaults();
        }
        unlockFree();
    }
    if (!GetDevice())
        return 0;
    // The open only identifies the instrument; it is closed and disconnected again, and then the
    // calibration is loaded.
    Close_Device();
    CloseUSB();
    loadCalibration();
    return 1;
}

bool InstrumentModule::BeginSignalSetUp(SharedMemControlHandle* handle) {
    // Unlike Initial_Device_Data, a null handle leaves the current binding untouched.
    if (!handle)
        return false;
    BindControlBlock(handle);
    if (GetDevice()) {
        Close_Device();
        CloseUSB();
    }
    return lockFree(FreeMutexWaitMs);
}

void InstrumentModule::stopAllThreads() {
    m_threads.stopAll();
}

void InstrumentModule::BindControlBlock(SharedMemControlHandle* handle) {
    m_block = handle;
    // A new binding lets CloseDevice run once more.
    m_closed = false;
}

void InstrumentModule::CloseDevice() {
    // Nothing is done when the module is unbound or already closed in this life.
    if (!m_block || m_closed)
        return;
    m_closed = true;
    // A suspended device is resumed before its threads are stopped.
    if (m_status.connectStatus() == CONNECT_STATUS_SUSPEND)
        Resume_Device();
    Stop_Thread_Device(0);
    Stop_Thread_ReadExtKey();
    stopAllThreads(); // whatever the statuses say, no worker outlives the bar
    // switchOff is skipped only when the handle is closed and cannot be opened; in either open
    // case, CloseUSB follows it.
    if (m_usb->GetUSBHandleStatus() || openIfClosed()) {
        switchOff();
        CloseUSB();
    }
    // If the Free mutex is not had in time, the labels are left, but the capture buffers are still
    // freed.
    if (lockFree(FreeMutexWaitMs)) {
        RemoveAllSignalProbe(m_block);
        forgetSignals();
        unlockFree();
    }
    FreeThisDeviceAllMallocMemory();
}

void InstrumentModule::deviceSleepMs(int ms) {
    sleepDispatching(ms);
}

int InstrumentModule::openBlockIdentity(const DeviceDiscovery::ModelRules& rules, const char* refusalText) {
    if (!m_block)
        return 0;
    bool refused = false;
    if (DeviceDiscovery::OpenIdentity(*m_usb, m_block->USB_ALL_ID, rules, &refused))
        return 1;
    // OpenIdentity sets refused when it declines the identity. The user hears of this at most once
    // per device and never from a worker thread.
    if (refused && !m_bareRefusalTold && !m_threads.onWorkerThread()) {
        m_bareRefusalTold = true;
        ModuleHost::tellUser(refusalText);
    }
    return 0;
}

int InstrumentModule::openPoweredBlockIdentity(const DeviceDiscovery::ModelRules& rules, const char* refusalText) {
    if (openBlockIdentity(rules, refusalText)) {
        // A power-up failure closes the transport again; both failure paths end with the
        // open-failed mark.
        if (DeviceDiscovery::PowerUp(*m_usb)) {
            SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
            return 1;
        }
        CloseUSB();
    }
    m_status.setOpenFailed();
    return 0;
}

int InstrumentModule::reFindBlockIdentity(const std::vector<const USB_DEVICE_ALL_ID*>& known,
                                          const DeviceDiscovery::ModelRules& rules, ShowNameOf showName,
                                          void (*found)(InstrumentModule&)) {
    // Only a device whose instrument was not found looks again.
    if (!m_block || m_status.connectStatus() != CONNECT_STATUS_NOT_FOUND)
        return 0;
    if (!DeviceDiscovery::ReFindDevice(*m_usb, m_block->USB_ALL_ID, known, rules))
        return 0;
    if (found)
        found(*this);
    // The name comes from the block's serial after ReFindDevice and found() have run.
    m_block->strShowName = showName(m_block->USB_ALL_ID.SerialNumber);
    SetThisDeviceConnectStatus(CONNECT_STATUS_INACTIVE);
    return 1;
}

bool InstrumentModule::lockFree(int timeoutMs) {
    // The call is qualified so it reaches the namespace's free function on the block rather than
    // this member.
    return corvanta::lockFree(m_block, timeoutMs);
}

void InstrumentModule::unlockFree() {
    corvanta::unlockFree(m_block);
}

void InstrumentModule::SetNormalPageWindow(MessageTarget page) {
    // The page is also read from worker threads (endAcquisition, the Run-key steps), so both sides
    // take m_pageMutex.
    std::lock_guard lock(m_pageMutex);
    m_page = page;
}

MessageTarget InstrumentModule::NormalPageWindow() const {
    std::lock_guard lock(m_pageMutex);
    return m_page;
}

// ---- Control bar ---------------------------------------------------------------------------------

CSizingControlBar* InstrumentModule::CreateThisDeviceCtrlDialog(QMainWindow* frame, MessageTarget kivaroPage,
                                                                std::vector<CSizingControlBar*>& bars, int n,
                                                                int mode) {
    CSizingControlBar* bar = nullptr;
    // A model with no factory for its bar type gets no bar; controlBarType defaults to 0.
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()))
        bar = factory->createBar(*this, frame, bars, n, mode);
    // The device's part: where its reports go (also without a bar, so the status stays visible).
    m_status.setKivaroPage(kivaroPage);
    m_status.reportConnectStatus();
    return bar;
}

CSizingControlBar* InstrumentModule::CloseThisDeviceBar() {
    CSizingControlBar* former = nullptr;
    // The bar is closed only when the model has one and a factory is found; CloseDevice runs in
    // every case.
    if (hasControlBar())
        if (ControlBarFactory* factory = controlBarFactory(controlBarType()))
            former = factory->closeBar(*this);
    CloseDevice();
    return former;
}

int InstrumentModule::ThisDeviceCtrlBarIsWindow() {
    ControlBarFactory* factory = controlBarFactory(controlBarType());
    // This gives 0 when there is no bar or no factory for the bar type.
    return hasControlBar() && factory ? factory->barIsWindow(*this) : 0;
}

int InstrumentModule::ThisDeviceCtrlBarIsVisible() {
    ControlBarFactory* factory = controlBarFactory(controlBarType());
    return hasControlBar() && factory ? factory->barIsVisible(*this) : 0;
}

void InstrumentModule::ThisDeviceCtrlBarShowBar() {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->showBar(*this);
}

void InstrumentModule::GetDeviceCtrlBarRect(QRect* rect) {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->barRect(*this, rect);
}

void InstrumentModule::DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* rect, int flag) {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->dockBarOnRect(*this, frame, dockBarId, rect, flag);
}

void InstrumentModule::DockControlBarLeftOf(QMainWindow* frame, CSizingControlBar* otherBar) {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->dockBarLeftOf(*this, frame, otherBar);
}

void InstrumentModule::UpdateWindowText() {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->updateWindowText(*this);
}

void InstrumentModule::UpdateProbeList() {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->updateProbeList(*this);
}

void InstrumentModule::UpdateNormalPage() {
    if (ControlBarFactory* factory = controlBarFactory(controlBarType()); hasControlBar() && factory)
        factory->updateNormalPage(*this);
}

// ---- The device-module interface ----------------------------------------------------------------

void InstrumentModule::ThisDeviceIsBeginWork() {
    // The setting-changed message goes out only when CheckAllChannelEnable returns 0.
    if (!CheckAllChannelEnable())
        ModuleHost::postToMainWindow(WMU_DEVICE_SETTING_CHANGED, 1, 0);
    Run_Thread_ReadExtKey();
}

int InstrumentModule::Run_Thread_Device() {
    return m_threads.startAcquisition();
}

void InstrumentModule::StopThisDevice() {
    // The stop goes through the Normal page, read under m_pageMutex, with the model's run/stop
    // command id.
    m_threads.stopThroughPage(NormalPageWindow(), m_runStopCommand);
}

int InstrumentModule::GetThisDeviceRunStatus() {
    return m_status.runStatus();
}

int InstrumentModule::ThisDeviceRunStreams() {
    // This gives 1 only while run status is 1 and the acquisition reports a stream.
    return m_status.runStatus() == 1 && m_threads.acquisitionStreams() ? 1 : 0;
}

int InstrumentModule::Suspend_Device() {
    return m_threads.suspendDevice();
}

int InstrumentModule::Resume_Device() {
    return m_threads.resumeDevice();
}

void InstrumentModule::Suspend_This_Device_All_Thread() {
    m_threads.pauseAll();
}

void InstrumentModule::Resume_This_Device_All_Thread() {
    m_threads.resumeAll();
}

void InstrumentModule::SetThisDeviceConnectStatus(int status) {
    m_status.setConnectStatus(status);
}

int InstrumentModule::GetThisDeviceConnectStatus() {
    return m_status.connectStatus();
}

// ---- Framework operations -----------------------------------------------------------------------

int InstrumentModule::Stop_Thread_Device(int restartKey) {
    return m_threads.stopAcquisition(restartKey);
}

int InstrumentModule::Run_Thread_ReadExtKey() {
    return m_threads.startRunKeyWatch();
}

int InstrumentModule::Stop_Thread_ReadExtKey() {
    return m_threads.stopRunKeyWatch();
}

int InstrumentModule::GetThisDeviceReadExtKeyRunStatus() const {
    return m_threads.runKeyStatus();
}

void InstrumentModule::SetThisDeviceReadExtKeyRunStatus(int status) {
    m_threads.setRunKeyStatus(status);
}

bool InstrumentModule::AcquisitionThreadAlive() const {
    return m_threads.acquisitionAlive();
}

bool InstrumentModule::RunKeyThreadAlive() const {
    return m_threads.runKeyWatchAlive();
}

bool InstrumentModule::ThreadHoldsDevice() const {
    // A device that is not connected is never held, whatever its thread flags say; otherwise any
    // one of the four marks holds it.
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED)
        return false;
    return m_status.runStatus() || m_threads.runKeyStatus() || m_threads.acquisitionAlive() ||
           m_threads.runKeyWatchAlive();
}

void InstrumentModule::SetHandOverTimeouts(const HandOverTimeouts& timeouts) {
    m_threads.setHandOverTimeouts(timeouts);
}

AcquisitionLoop::Counts InstrumentModule::LastRunCounts() const {
    return m_threads.lastRunCounts();
}

void InstrumentModule::SetThisDeviceRunStatus(int status) {
    m_status.setRunStatus(status);
}

void InstrumentModule::Device_EndThread(int lost) {
    // The stop request comes first. A lost device gets connect status disconnect before run status
    // 0, so a watcher that sees the run end already sees why.
    m_threads.requestAcquisitionStop();
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
    SetThisDeviceRunStatus(0);
}

void InstrumentModule::ReadExtKey_EndThread(int lost) {
    m_threads.requestRunKeyStop();
    // Here the Run-key status is cleared before any disconnect is set.
    m_threads.setRunKeyStatus(0);
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
}

void InstrumentModule::NotifyKivaroThisDeviceWorkStatusChange(int code) {
    m_status.notifyWorkStatus(code);
}

void InstrumentModule::ClearWorkStatusPipe() {
    m_status.clearPipe();
}

void InstrumentModule::CheckNotifyKivaroWorkStatusPipe() {
    m_status.checkNotifyPipe();
}

int InstrumentModule::Reset_Device() {
    return m_reg.Reset_Device();
}

int InstrumentModule::Initial_Device() {
    return m_reg.Initial_Device();
}

int InstrumentModule::Close_Device() {
    return m_reg.Close_Device();
}

void InstrumentModule::takeSectionLabels(SharedMemControlHandle* handle, bool labelsRead,
                                         std::vector<std::int32_t>& parentPositions, std::int64_t& rejected) {
    if (GetDevice()) {
        Close_Device();
        CloseUSB();
    }
    // A section without labels rebuilds the device's signals and leaves rejected as it was.
    if (!labelsRead) {
        InitialThisDeviceSignalAndWave(handle);
        return;
    }
    ProbeSectionReport parents;
    resolveParentPositions(handle, parentPositions, parents);
    // The count is added to the caller's total, which is never reset here.
    rejected += parents.rejectedValues;
}

int InstrumentModule::Stop_Device() {
    return m_reg.Stop_Device();
}

int InstrumentModule::Read_Mode_Pre_Reset() {
    return m_reg.Read_Mode_Pre_Reset();
}

int InstrumentModule::Get_Device_Status(int report) {
    return m_reg.Get_Device_Status(report);
}

void InstrumentModule::Clear_Device_Status() {
    m_reg.Clear_Device_Status();
}

int InstrumentModule::Set_Force_Trigger(int force) {
    return m_reg.Set_Force_Trigger(force);
}

int InstrumentModule::CloseUSB() {
    return m_usb->CloseUSBDevice() ? 1 : 0;
}

// ---- The Run-key watch's common steps ------------------------------------------------------------

int InstrumentRunKeySteps::readRunKey() {
    // This gives -1 when the status read failed; otherwise it gives the key state from the
    // register just read.
    if (!m_module.Get_Device_Status(0))
        return -1;
    return m_module.Registers().Check_Device_RunKey_Status();
}

bool InstrumentRunKeySteps::keyStartsRun() {
    // The settings mutex is recursive, so a caller already holding it can take it again. A press
    // starts a run only when a Normal page is set and keyFunction is 1 (run/stop).
    std::lock_guard settings(m_module.SettingsMutex());
    return m_module.NormalPageWindow() && keyFunction() == 1;
}

} // namespace corvanta

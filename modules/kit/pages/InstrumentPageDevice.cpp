/*
 * Forwards a page's requests to its InstrumentModule, and each call first checks for a missing
 * module: reads then give 0, an inactive status or NotOpened, and writes do nothing. get and set
 * take the module's settings lock and hand one field to the virtual accessSetting. The base
 * accessSetting reads 0 and drops writes, so a model's subclass supplies the fields. apply either
 * reprograms a running acquisition or rescales the held capture under the lock before telling the
 * main window. The control-block accessors reach the shared block through block() and answer null
 * or false when there is none.
 */
#include "kit/pages/InstrumentPageDevice.h"

#include "kernel/Event.h"
#include "kernel/Mutex.h"
#include "kit/InstrumentModule.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <mutex>

namespace corvanta {

int InstrumentPageDevice::get(int which) const {
    if (!m_module)
        return 0;
    // The lock is taken here rather than in accessSetting, which expects it to be held already.
    std::lock_guard lock(m_module->SettingsMutex());
    // Starts at 0 so that a setting the model leaves untouched reads as 0.
    int value = 0;
    accessSetting(which, &value, nullptr);
    return value;
}

void InstrumentPageDevice::set(int which, int value) {
    if (!m_module)
        return;
    std::lock_guard lock(m_module->SettingsMutex());
    accessSetting(which, nullptr, &value);
}

// The base knows no fields: every read gives 0 and every write is dropped.
void InstrumentPageDevice::accessSetting(int, int* read, const int*) const {
    if (read)
        *read = 0;
}

void InstrumentPageDevice::showTimePerDiv(int index) {
    DIV_TimeToDisplay_DIV(index);
}

std::int64_t InstrumentPageDevice::memoryLength(int memoryNumber) {
    return Convert_Memory_Number_To_Size(memoryNumber);
}

void InstrumentPageDevice::reprogram() {
    if (m_module && m_module->ReConfigEvent())
        m_module->ReConfigEvent()->set();
}

void InstrumentPageDevice::apply() {
    if (!m_module)
        return;
    // While running, the change reaches the instrument through the reconfigure event before the
    // next capture, and nothing is announced here.
    if (running()) {
        reprogram();
        return;
    }
    {
        // Only when stopped: the soft amplifier is recomputed under the lock, and the lock is
        // released before the message is posted.
        std::lock_guard lock(m_module->SettingsMutex());
        m_module->UpdateThisDeviceSoftAmplifier();
    }
    announceChange();
}

void InstrumentPageDevice::updateSampleMode() {
    if (!m_module)
        return;
    std::lock_guard lock(m_module->SettingsMutex());
    m_module->UpdateThisDeviceSampleMode();
}

void InstrumentPageDevice::checkAllChannelEnable() {
    if (!m_module)
        return;
    // The sample mode is updated first, under a lock that is released on return, so
    // CheckAllChannelEnable sees the new mode; that call runs without the settings lock.
    updateSampleMode();
    m_module->CheckAllChannelEnable();
}

void InstrumentPageDevice::announceChange() {
    ModuleHost::postToMainWindow(WMU_DEVICE_SETTING_CHANGED, 1, 0);
}

int InstrumentPageDevice::connectStatus() const {
    return m_module ? m_module->GetThisDeviceConnectStatus() : CONNECT_STATUS_INACTIVE;
}

bool InstrumentPageDevice::running() const {
    return m_module && m_module->GetThisDeviceRunStatus() != 0;
}

bool InstrumentPageDevice::keyThreadRunning() const {
    return m_module && m_module->RunKeyThreadAlive();
}

void InstrumentPageDevice::startAcquisition() {
    if (m_module)
        m_module->Run_Thread_Device();
}

void InstrumentPageDevice::stopAcquisition(bool restartKey) {
    if (m_module)
        m_module->Stop_Thread_Device(restartKey ? 1 : 0);
}

void InstrumentPageDevice::startKeyWatch() {
    if (m_module)
        m_module->Run_Thread_ReadExtKey();
}

void InstrumentPageDevice::stopKeyWatch() {
    // A key watch whose thread is not alive is left alone.
    if (m_module && m_module->RunKeyThreadAlive())
        m_module->Stop_Thread_ReadExtKey();
}

void InstrumentPageDevice::forceTrigger() {
    if (m_module && running())
        m_module->Set_Force_Trigger(1);
}

void InstrumentPageDevice::suspend() {
    if (m_module)
        m_module->Suspend_Device();
}

void InstrumentPageDevice::resume() {
    if (m_module)
        m_module->Resume_Device();
}

void InstrumentPageDevice::checkWorkStatusPipe() {
    if (m_module)
        m_module->CheckNotifyKivaroWorkStatusPipe();
}

ProcedureOutcome InstrumentPageDevice::autoSet() {
    if (!m_module)
        return ProcedureOutcome::NotOpened;
    // The result is read from the module once the procedure has returned.
    m_module->Device_AutoSet();
    return m_module->LastProcedureOutcome();
}

ProcedureOutcome InstrumentPageDevice::selfCalibrate() {
    if (!m_module)
        return ProcedureOutcome::NotOpened;
    m_module->AutoAdjust_ThisDevice();
    return m_module->LastProcedureOutcome();
}

ProcedureOutcome InstrumentPageDevice::restoreFactory() {
    if (!m_module)
        return ProcedureOutcome::NotOpened;
    m_module->LoadDefaultAdjust_ThisDevice();
    return m_module->LastProcedureOutcome();
}

SharedMemControlHandle* InstrumentPageDevice::block() const {
    return m_module ? m_module->GetSharedMemCtrl() : nullptr;
}

std::shared_ptr<const LanguageBundle> InstrumentPageDevice::bundle() const {
    const SharedMemControlHandle* b = block();
    return b ? b->hinstHardWareLibrary : nullptr;
}

bool InstrumentPageDevice::lockSignals(int timeoutMs) const {
    SharedMemControlHandle* b = block();
    // Gives false when there is no block, no mutex or the wait times out; only a true result is to
    // be paired with unlockSignals.
    return b && b->hFreeMutex && b->hFreeMutex->lock(timeoutMs);
}

void InstrumentPageDevice::unlockSignals() const {
    SharedMemControlHandle* b = block();
    if (b && b->hFreeMutex)
        b->hFreeMutex->unlock();
}

const std::vector<SignalLabel*>* InstrumentPageDevice::signals() const {
    const SharedMemControlHandle* b = block();
    return b ? &b->SignalLabelArray : nullptr;
}

} // namespace corvanta

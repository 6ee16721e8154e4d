/*
 * Drives an instrument through the acquisition loop's steps. A begin opens, resets, programs and
 * starts the instrument, and each poll reads either the FIFO stream or the status register. A
 * restart resets the instrument and, when the reconfigure event is set, programs it again, and the
 * end stops and closes it. Every failed transfer goes through lost(), which ends the thread as
 * disconnected and gives false, so each step simply returns it.
 */
#include "InstrumentAcquisition.h"

#include "DeviceWorker.h"
#include "InstrumentModule.h"
#include "ModuleHost.h"
#include "PageCommand.h"
#include "kernel/Event.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"

namespace corvanta {

bool InstrumentAcquisition::streaming() const {
    return m_module.Registers().IsRunIn_LowSpeedMode() != 0;
}

bool InstrumentAcquisition::lost() {
    m_module.Device_EndThread(1);
    return false;
}

AcquisitionSteps::Poll InstrumentAcquisition::fail() {
    lost();
    return Poll::Failed;
}

bool InstrumentAcquisition::beginAcquisition(DeviceWorker&) {
    setForcedTrigger(false);
    // The mark is cleared before anything can fail, so a run never starts with the previous run's
    // mark.
    if (!m_module.GetDevice() || !m_module.Reset_Device())
        return lost();
    m_module.SetThisDeviceRunStatus(1);
    if (!configure() || !m_module.Initial_Device())
        return lost();
    m_module.ClearWorkStatusPipe();
    m_module.Clear_Device_Status();
    return startDevice() ? true : lost();
}

void InstrumentAcquisition::prepareAcquisition(DeviceWorker&) {
    m_pollMs = pollIntervalMs();
    // A stream begins with an empty store, which waits for the store token.
    m_streamResetPending = streaming();
}

AcquisitionSteps::Poll InstrumentAcquisition::pollCapture(DeviceWorker& worker) {
    Event* reconfig = m_module.ReConfigEvent();
    if (streaming()) {
        const Poll poll = pollFifoStream(worker, m_module.Registers(), reconfig);
        // Only Failed becomes a lost run; any other stream result passes through unchanged.
        return poll == Poll::Failed ? fail() : poll;
    }

    if (!m_module.Get_Device_Status(1))
        return fail();
    statusRead(true);
    if (!m_module.Registers().Check_Device_Busy_Status())
        return Poll::Ready;
    if (reconfigSignalled(reconfig))
        return Poll::Reprogram;
    worker.sleepMs(m_pollMs, reconfig);
    // The counter advances only while the automatic run type has filled its pre-trigger memory and
    // no trigger is forced yet. startPolling zeroes it, so with ForcePoll 6 the sixth such poll
    // forces one.
    if (runType() == 0 && m_module.Registers().Check_Device_OverRAMSize() && !forcedTrigger() &&
        ++m_forcePolls >= ForcePoll) {
        setForcedTrigger(true);
        if (!m_module.Set_Force_Trigger(1))
            return fail();
        triggerForced();
    }
    return Poll::Waiting;
}

bool InstrumentAcquisition::readCapture(DeviceWorker&) {
    if (m_streamResetPending) {
        // The store of a fresh stream is emptied at its first read-out rather than at its start,
        // where the store's token is held.
        resetStream();
        m_streamResetPending = false;
    }
    return readOut() ? true : lost();
}

void InstrumentAcquisition::captureShown() {
    m_module.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK);
}

void InstrumentAcquisition::singleCaptureTaken() {
    systemBeep();
}

bool InstrumentAcquisition::afterCapture() {
    if (!m_module.Get_Device_Status(1))
        return lost();
    statusRead(false);
    setForcedTrigger(false);
    return true;
}

bool InstrumentAcquisition::restartCapture(DeviceWorker&, bool) {
    if (!m_module.Reset_Device())
        return lost();
    Event* reconfig = m_module.ReConfigEvent();
    if (reconfig && reconfig->wait(0)) {
        if (!configure())
            return lost();
        m_pollMs = pollIntervalMs();
        m_module.ClearWorkStatusPipe();
        m_module.Clear_Device_Status();
    }
    // A stream started here starts afresh, after a reprogramming or a run type changed back.
    m_streamResetPending = streamingMode();
    // Initial_Device runs only after a successful reset and any reprogramming; a failure here or
    // in startDevice ends the run as lost.
    return m_module.Initial_Device() && startDevice() ? true : lost();
}

void InstrumentAcquisition::endAcquisition(bool singleDone) {
    m_module.Stop_Device();
    m_module.Close_Device();
    m_module.CloseUSB();
    m_module.Device_EndThread(0);
    if (singleDone)
        ModuleHost::postTo(m_module.NormalPageWindow(), WMU_SINGLE_CAPTURE_DONE, 0, 0);
}

} // namespace corvanta

/*
 * Drives the instrument module through the watch's steps: opening resets it and clears its status,
 * each round reads the key or the status, and a press, a failure or closing ends the key-reading
 * thread.
 */
#include "InstrumentRunKeyWatch.h"

#include "PageCommand.h"

namespace corvanta {

bool InstrumentRunKeyWatch::openForWatch() {
    if (!m.GetDevice() || !m.Reset_Device()) {
        m.ReadExtKey_EndThread(1);
        return false;
    }
    m.Clear_Device_Status();
    m.SetThisDeviceReadExtKeyRunStatus(1);
    return true;
}

int InstrumentRunKeyWatch::readRunKey() {
    if (m_hasRunKey)
        return InstrumentRunKeySteps::readRunKey();
    return m.Get_Device_Status(0) ? 0 : -1;
}

void InstrumentRunKeyWatch::runKeyPressed() {
    m.CloseUSB();
    m.ReadExtKey_EndThread(0);
    // A press becomes the page's Run/Stop command only while no capture runs.
    if (m.GetThisDeviceRunStatus() == 0)
        postPageCommand(m.NormalPageWindow(), m_runStopCommand);
}

void InstrumentRunKeyWatch::watchFailed() {
    m.ReadExtKey_EndThread(1);
}

void InstrumentRunKeyWatch::closeWatch() {
    m.CloseUSB();
    m.ReadExtKey_EndThread(0);
}

} // namespace corvanta

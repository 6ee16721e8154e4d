// The procedures the Normal page starts: auto-set, self-calibration, factory restore.
#include "Vemora_MApp.h"

#include "MsoAutoSet.h"
#include "MsoCalibrationAccess.h"
#include "MsoSelfCalibration.h"

using corvanta::ProcedureOutcome;

// Runs auto-set on this device and keeps its outcome in m_lastOutcome. It returns 1 only when the
// outcome is Done, and 0 for any other outcome.
int CVemora_MApp::Device_AutoSet() {
    MsoAutoSet autoSet(*this);
    m_lastOutcome = autoSet.run();
    return m_lastOutcome == ProcedureOutcome::Done ? 1 : 0;
}

int CVemora_MApp::AutoAdjust_ThisDevice() {
    MsoCalibrationAccess access(*this);
    // Self-calibration works through a calibration-access wrapper of this device. The outcome is
    // stored and mapped to 1 or 0 the same way as for auto-set.
    m_lastOutcome = MsoSelfCalibration(access).AutoAdjust_ThisDevice();
    return m_lastOutcome == ProcedureOutcome::Done ? 1 : 0;
}

int CVemora_MApp::LoadDefaultAdjust_ThisDevice() {
    MsoCalibrationAccess access(*this);
    m_lastOutcome = MsoSelfCalibration(access).LoadDefaultAdjust_ThisDevice();
    return m_lastOutcome == ProcedureOutcome::Done ? 1 : 0;
}

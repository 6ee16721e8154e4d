// The procedures the control page starts: auto-set, self-calibration, factory restore.
#include "DSO5300App.h"

#include "DsoAutoSet.h"
#include "DsoCalibrationAccess.h"
#include "DsoSelfCalibration.h"

using corvanta::ProcedureOutcome;

// Runs auto-set over this app. The full outcome is kept in m_lastOutcome, and the return value
// collapses it to 1 for Done and 0 for every other outcome.
int CDSO5300App::Device_AutoSet() {
    DsoAutoSet autoSet(*this);
    m_lastOutcome = autoSet.run();
    return m_lastOutcome == ProcedureOutcome::Done ? 1 : 0;
}

// Both calibration calls build a fresh DsoCalibrationAccess over this app for the one procedure,
// and report the same way through m_lastOutcome.
int CDSO5300App::AutoAdjust_ThisDevice() {
    DsoCalibrationAccess access(*this);
    m_lastOutcome = DsoSelfCalibration(access).AutoAdjust_ThisDevice();
    return m_lastOutcome == ProcedureOutcome::Done ? 1 : 0;
}

int CDSO5300App::LoadDefaultAdjust_ThisDevice() {
    DsoCalibrationAccess access(*this);
    m_lastOutcome = DsoSelfCalibration(access).LoadDefaultAdjust_ThisDevice();
    return m_lastOutcome == ProcedureOutcome::Done ? 1 : 0;
}

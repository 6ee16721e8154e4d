/*
 * Runs the Auto Set and the calibration (self-calibration or factory restore) for a page through
 * its ProcedurePageHooks. Each procedure shows a wait window with a wait cursor, stops the
 * device's threads, disables its buttons, runs the hook, re-enables them, refreshes the controls
 * from the device and restarts the acquisition or the Run-key watch. It then reports the outcome
 * in a box and asks the main window to zoom all to fit. The calibration question stays alive after
 * a calibration so the page can reach it.
 */
#include "kit/pages/ScopeProcedures.h"

#include "controls/SCBMiniDockFrameWnd.h"
#include "controls/SizingControlBar.h"
#include "kit/ModuleHost.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/DeviceWaitDlg.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/ProcedureTexts.h"
#include "messages/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>

using corvanta::ProcedureOutcome;
namespace texts = corvanta::proceduretexts;

namespace {
// UpdateAllControls: the memory depth and trigger position from the device.
constexpr int FromDevice = 1;
} // namespace

CScopeProcedures::CScopeProcedures(QWidget* page, ProcedurePageHooks& hooks, Buttons buttons,
                                   unsigned int calibrationDone)
    : m_page(page), m_hooks(hooks), m_buttons(buttons), m_calibrationDone(calibrationDone) {}

CScopeProcedures::~CScopeProcedures() {
    DestroyAdjustDialog();
}

// Done maps to 0 so callers can test for a message. NoAnswer, and any outcome not listed, gets the
// no-answer text of the procedure's kind: Kind::Restore with NoAnswer gives RestoreNoAnswer.
unsigned int CScopeProcedures::outcomeText(Kind kind, ProcedureOutcome outcome) {
    switch (outcome) {
    case ProcedureOutcome::Done:
        return 0;
    case ProcedureOutcome::NotOpened:
        return texts::NotOpened;
    case ProcedureOutcome::NoFit:
        return texts::AutoSetNoFit;
    case ProcedureOutcome::OutOfRange:
        return texts::CalibrationOutOfRange;
    case ProcedureOutcome::WriteFailed:
        return texts::CalibrationNotStored;
    case ProcedureOutcome::NoFactoryBlock:
        return texts::NoFactoryCalibration;
    case ProcedureOutcome::NoAnswer:
    default:
        return kind == Kind::AutoSet       ? texts::AutoSetNoAnswer
               : kind == Kind::Calibration ? texts::CalibrationNoAnswer
                                           : texts::RestoreNoAnswer;
    }
}

// Pair every call with endWait: the override cursor pushed here is popped there.
void CScopeProcedures::showWait() {
    m_wait = std::make_unique<CDeviceWaitDlg>(m_hooks.procedureBundle());
    m_wait->showNow();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CScopeProcedures::endWait() {
    if (m_wait) {
        // The wait window is closed with done before it is destroyed.
        m_wait->done(CAdjustDlg::IDOK);
        m_wait.reset();
    }
    // Restored even without a wait window, balancing the cursor pushed in showWait.
    QApplication::restoreOverrideCursor();
}

void CScopeProcedures::tell(unsigned int id) {
    corvanta::pagebox::information(m_page, corvanta::pagebox::text(m_hooks.procedureBundle(), id));
}

void CScopeProcedures::OnAutoSet() {
    // The wait window and the closing message are the page's own: a floating bar stays open.
    const CSCBMiniDockFrameWnd::KeepOpen keepOpen(m_page);
    showWait();
    m_hooks.StopAllDeviceThreads();
    m_buttons.runStop->setEnabled(false);
    m_buttons.autoSet->setEnabled(false);
    const ProcedureOutcome outcome = m_hooks.runAutoSet();
    // The procedure chose the memory depth and the trigger position: the page takes them from
    // the device, not from what its own controls showed before.
    m_hooks.UpdateAllControls(FromDevice);
    // Auto Set always ends with the acquisition running, whatever its state before.
    m_hooks.OnRunStop(); // stopped above: it starts now
    m_buttons.autoSet->setEnabled(true);
    m_buttons.runStop->setEnabled(true);
    endWait();
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_ZOOM_ALL_TO_FIT, 0, 0);
    // A successful Auto Set shows no box, since Done maps to 0.
    if (const unsigned int id = outcomeText(Kind::AutoSet, outcome))
        tell(id);
}

void CScopeProcedures::DestroyAdjustDialog() {
    m_adjust.reset();
}

// The last question is destroyed before a new one is made; the new one outlives the procedure so
// adjustDialog() can return it.
void CScopeProcedures::OnCalibration() {
    const CSCBMiniDockFrameWnd::KeepOpen keepOpen(m_page);
    DestroyAdjustDialog();
    m_adjust = std::make_unique<CAdjustDlg>(m_hooks.procedureBundle());
    const int answer = m_adjust->DoModal();
    // Any other answer leaves the device and the buttons untouched.
    if (answer != CAdjustDlg::IDOK && answer != CAdjustDlg::IDC_RESTORE_FACTORY)
        return;
    showWait();
    // Read before StopAllDeviceThreads, which stops the acquisition.
    const bool ran = m_hooks.acquisitionRunning();
    m_hooks.StopAllDeviceThreads();
    m_buttons.runStop->setEnabled(false);
    m_buttons.calibrate->setEnabled(false);
    const bool restore = answer == CAdjustDlg::IDC_RESTORE_FACTORY;
    const ProcedureOutcome outcome = restore ? m_hooks.runFactoryRestore() : m_hooks.runSelfCalibration();
    m_buttons.calibrate->setEnabled(true);
    m_buttons.runStop->setEnabled(true);
    m_hooks.UpdateAllControls(FromDevice);
    // Brings back the state from before: a running acquisition restarts, else only the Run-key
    // watch that StopAllDeviceThreads stopped.
    if (ran)
        m_hooks.OnRunStop();
    else
        m_hooks.startKeyWatch();
    endWait();
    const unsigned int failed = outcomeText(restore ? Kind::Restore : Kind::Calibration, outcome);
    // Success shows the device's "the calibration has finished" text given at construction.
    tell(failed ? failed : m_calibrationDone);
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_ZOOM_ALL_TO_FIT, 0, 0);
}

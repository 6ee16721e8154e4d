#pragma once
#include "kit/ProcedureDevice.h"

#include <memory>

class CAdjustDlg;
class CDeviceWaitDlg;
class QAbstractButton;
class QWidget;

namespace corvanta {
class LanguageBundle;
}

// What a device's Normal page lends its auto-set and calibration buttons.
class ProcedurePageHooks {
public:
    virtual ~ProcedurePageHooks() = default;
    // The device's language bundle (the dialogs' and messages' texts).
    virtual std::shared_ptr<const corvanta::LanguageBundle> procedureBundle() const = 0;
    virtual bool acquisitionRunning() const = 0;
    // Stops the acquisition without restarting the Run-key watch, then the Run-key watch.
    virtual void StopAllDeviceThreads() = 0;
    // The Run/Stop button's handler.
    virtual void OnRunStop() = 0;
    virtual void startKeyWatch() = 0;
    virtual void UpdateAllControls(int flag) = 0;
    // The device's procedures (Device_AutoSet, AutoAdjust_ThisDevice, LoadDefaultAdjust_ThisDevice).
    virtual corvanta::ProcedureOutcome runAutoSet() = 0;
    virtual corvanta::ProcedureOutcome runSelfCalibration() = 0;
    virtual corvanta::ProcedureOutcome runFactoryRestore() = 0;
};

// The Normal page's auto-set and calibration buttons, as every device module's page has them.
//
// Auto-set: the wait window, both device threads stopped, Run/Stop and Auto Set disabled, the
// set-up, the controls reloaded, the acquisition started (whatever it did before), the buttons
// enabled, the wait window gone; the main window fits every pane to its signals. A set-up that did
// not succeed is told.
//
// Calibration: the question (calibrate, restore the factory calibration, cancel); for the first
// two the wait window while both threads are stopped and Run/Stop and Calibrate are disabled, the
// procedure, the controls reloaded, the acquisition started again when it ran before (else the
// Run-key watch), the outcome told (the calibration's end, or what went wrong), the panes fitted.
// Cancel changes nothing.
class CScopeProcedures {
public:
    struct Buttons {
        QAbstractButton* runStop = nullptr;
        QAbstractButton* autoSet = nullptr;
        QAbstractButton* calibrate = nullptr;
    };
    // calibrationDone: the id of the device's "the calibration has finished" text.
    CScopeProcedures(QWidget* page, ProcedurePageHooks& hooks, Buttons buttons, unsigned int calibrationDone);
    ~CScopeProcedures();
    CScopeProcedures(const CScopeProcedures&) = delete;
    CScopeProcedures& operator=(const CScopeProcedures&) = delete;

    void OnAutoSet();
    void OnCalibration();
    // Frees the calibration question kept from the last calibration.
    void DestroyAdjustDialog();

    CAdjustDlg* adjustDialog() const { return m_adjust.get(); }
    // The wait window while a procedure runs, else null.
    CDeviceWaitDlg* waitDialog() const { return m_wait.get(); }
    // The text id that tells an outcome (0 for Done): of an auto-set, a calibration or a restore.
    enum class Kind { AutoSet, Calibration, Restore };
    static unsigned int outcomeText(Kind kind, corvanta::ProcedureOutcome outcome);

private:
    void showWait();
    void endWait();
    void tell(unsigned int id);

    QWidget* m_page;
    ProcedurePageHooks& m_hooks;
    Buttons m_buttons;
    unsigned int m_calibrationDone;
    std::unique_ptr<CAdjustDlg> m_adjust;
    std::unique_ptr<CDeviceWaitDlg> m_wait;
};

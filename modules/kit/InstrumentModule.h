#pragma once
#include "DeviceDiscovery.h"
#include "DeviceModuleApp.h"
#include "DeviceStatus.h"
#include "DeviceThreads.h"
#include "ProcedureDevice.h"
#include "RegisterProtocol.h"
#include "RunKeyWatch.h"
#include "messages/MessageSink.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CCablor;
struct SharedMemControlHandle;

namespace corvanta {

class ControlBarFactory;
class Event;

// What every instrument's device object is built on: its transport, its connect and run status
// with the work-status pipe, the register protocol, the control block it is bound to with the
// reconfigure event, the lock over the settings its acquisition thread reads, the control page
// its threads talk to, and its two worker threads. The members of the device-module interface
// and of the framework that every instrument does alike are here, once; an instrument adds its
// own (discovery, opening, set-up, read-out, ...) and the steps of its threads.
//
// A module's destructor calls stopAllThreads() first, so that no thread outlives what it uses.
class InstrumentModule : public CDeviceModuleApp, protected DeviceThreadHost {
public:
    ~InstrumentModule() override;

    // How long the set-up, the signals and closing wait for the control block's Free mutex.
    static constexpr int FreeMutexWaitMs = 100000;

    // ---- The device-module interface -------------------------------------------------------------

    using CDeviceModuleApp::Initial_Device_Data;
    // Binds the block; under its Free mutex (render workers read the block meanwhile) and the
    // settings lock the device is set up from the model's defaults (setUpFromDefaults; a mutex that
    // was not had in time skips that, and the device is only opened); then the instrument is opened,
    // closed again and its calibration loaded (loadCalibration). 1 when it could be opened.
    int Initial_Device_Data(SharedMemControlHandle* handle) override;
    // Every instrument writes its settings, labels and capture into its section.
    bool KeepsDocumentSection() const override { return true; }

    // CheckAllChannelEnable; when that changed nothing, WMU_DEVICE_SETTING_CHANGED (wParam 1) to the
    // main window; then the Run-key watch.
    void ThisDeviceIsBeginWork() override;
    int Run_Thread_Device() override;
    void StopThisDevice() override;
    int GetThisDeviceRunStatus() override;
    int ThisDeviceRunStreams() override;
    int Suspend_Device() override;
    int Resume_Device() override;
    // A cooperative pause of both threads at their next safe point (never while holding the store).
    void Suspend_This_Device_All_Thread() override;
    void Resume_This_Device_All_Thread() override;
    void SetThisDeviceConnectStatus(int status) override;
    int GetThisDeviceConnectStatus() override;

    // The control bar and its pages are widgets: the control-bar factory that the module's pages
    // library registers for the module's device type builds them (ControlBarFactory.h). Without
    // one (the engine on its own) there is no bar and these calls do only the device's part.
    // Creating the bar also makes the status page the receiver of the status reports and sends it
    // the current connect status. Closing takes the bar and its pages down first (so that the
    // threads stopped next post nothing to a page), then does the device's part (CloseDevice);
    // the result is the former bar, null when there was none.
    CSizingControlBar* CreateThisDeviceCtrlDialog(QMainWindow* frame, MessageTarget kivaroPage,
                                                  std::vector<CSizingControlBar*>& bars, int n, int mode) override;
    CSizingControlBar* CloseThisDeviceBar() override;
    int ThisDeviceCtrlBarIsWindow() override;
    int ThisDeviceCtrlBarIsVisible() override;
    void ThisDeviceCtrlBarShowBar() override;
    void GetDeviceCtrlBarRect(QRect* rect) override;
    void DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* rect, int flag) override;
    void DockControlBarLeftOf(QMainWindow* frame, CSizingControlBar* otherBar) override;
    void UpdateWindowText() override;
    void UpdateProbeList() override;
    // Reloads the Normal page's controls while it is a visible window.
    void UpdateNormalPage();

    // ---- Framework operations ---------------------------------------------------------------------

    // Makes the signal enables consistent with the sample mode; TRUE when any changed.
    virtual int CheckAllChannelEnable() = 0;
    // Opens the instrument of the control block's identity and powers it (each model its way).
    virtual int GetDevice() = 0;
    // Frees the capture buffers.
    virtual void FreeThisDeviceAllMallocMemory() = 0;
    // The sample mode (and what follows it) of the sample rate the settings now choose; the
    // software gain of a held capture after its scale changed. Default: nothing to do.
    virtual void UpdateThisDeviceSampleMode() {}
    virtual void UpdateThisDeviceSoftAmplifier() {}

    // The procedures the Normal page starts, on the user-interface thread while no device thread
    // runs: the automatic set-up, the self-calibration and the factory calibration put back. Each
    // gives 1 when it succeeded, else 0 with the reason in LastProcedureOutcome(). An instrument
    // without such a procedure keeps the default: nothing to do, done.
    virtual int Device_AutoSet() { return 1; }
    virtual int AutoAdjust_ThisDevice() { return 1; }
    virtual int LoadDefaultAdjust_ThisDevice() { return 1; }
    virtual ProcedureOutcome LastProcedureOutcome() const { return ProcedureOutcome::Done; }

    // Stops the acquisition thread (waiting for it while the caller's messages flow) and clears the
    // run status; with restartKey the Run-key watch starts afterwards.
    int Stop_Thread_Device(int restartKey);
    int Run_Thread_ReadExtKey();
    int Stop_Thread_ReadExtKey();
    int GetThisDeviceReadExtKeyRunStatus() const;
    void SetThisDeviceReadExtKeyRunStatus(int status);
    // True while the acquisition thread (the Run-key thread) is alive: started and not yet ended.
    bool AcquisitionThreadAlive() const;
    bool RunKeyThreadAlive() const;
    // True while the device is connected and one of its threads has it: a run or a Run-key watch
    // is under way, or its thread has started and not yet ended (a starting acquisition opens,
    // resets and programs the instrument before it notes that it runs). The hot-plug check
    // (CheckThisDeviceChange) then leaves the device to that thread and opens nothing: the thread
    // shares the transport, and an open, power-up or close from another thread would break its
    // work.
    bool ThreadHoldsDevice() const;
    // True once every thread still alive is held at its checkpoint after
    // Suspend_This_Device_All_Thread: none of them reaches the instrument until resumed or stopped.
    bool DeviceThreadsHeld() const { return m_threads.allHeld(); }
    // How long the hand-over waits for the main program (tests shorten them).
    void SetHandOverTimeouts(const HandOverTimeouts& timeouts);
    // How long a start waits for its thread to run and a stop for it to end (tests lengthen them).
    void SetThreadWaits(int startMs, int stopMs) { m_threads.setThreadWaits(startMs, stopMs); }
    // What the last acquisition run handed over (valid once its thread has ended).
    AcquisitionLoop::Counts LastRunCounts() const;

    void SetThisDeviceRunStatus(int status);
    // The end of the acquisition thread (Device_EndThread) and of the Run-key watch
    // (ReadExtKey_EndThread): the thread's stop request and status cleared; when lost, connect
    // status 0 first, so that whoever sees the thread end sees why.
    void Device_EndThread(int lost);
    void ReadExtKey_EndThread(int lost);
    void NotifyKivaroThisDeviceWorkStatusChange(int code);
    void ClearWorkStatusPipe();
    void CheckNotifyKivaroWorkStatusPipe();

    // The register operations every instrument does alike (Start_Device is each model's own).
    int Reset_Device();
    int Initial_Device();
    // Clears control bit 1; a model that must do more when it closes (the generator resets its DDS
    // first) does it in its own.
    virtual int Close_Device();
    // After a document section was read: the instrument, when it is there, is closed so that it does
    // not capture on its own; a section without labels gives the device the signals of a new one,
    // else the labels' parent positions are resolved (values out of range counted in rejected).
    void takeSectionLabels(SharedMemControlHandle* handle, bool labelsRead, std::vector<std::int32_t>& parentPositions,
                           std::int64_t& rejected);
    int Stop_Device();
    int Read_Mode_Pre_Reset();
    int Get_Device_Status(int report);
    void Clear_Device_Status();
    int Set_Force_Trigger(int force);
    int CloseUSB();

    // ---- What the rest of the device's code reaches ---------------------------------------------------

    DeviceStatus& Status() { return m_status; }
    RegisterProtocol& Registers() { return m_reg; }
    const RegisterProtocol& Registers() const { return m_reg; }
    CCablor& Transport() const { return *m_usb; }
    SharedMemControlHandle* GetSharedMemCtrl() const { return m_block; }
    // The reconfigure event ("%s_ReConfig%d", auto-reset): set after a setting the acquisition
    // thread reads was changed, so that it programs the instrument again before its next capture.
    // Null before the device is bound.
    Event* ReConfigEvent() const { return m_reconfig.get(); }
    // The lock over the settings the acquisition thread reads. The thread holds it while it
    // programs the instrument and while it converts a capture; the user interface holds it while
    // it changes such a setting, then sets the reconfigure event. Hold it only for the change
    // itself: never across a call that starts or stops a thread.
    std::recursive_mutex& SettingsMutex() const { return m_settingsMutex; }
    // A pause a read-out asks for while it holds the store (a stream's redraw): the acquisition
    // thread takes it after giving the store back, any other caller at once.
    void PauseAfterStoreGivenBack(int ms) { m_threads.pauseAfterHandOver(ms); }
    // Where the page's commands (WM_COMMAND 1014, 1027) and WMU_SINGLE_CAPTURE_DONE go; none until
    // the control page exists.
    void SetNormalPageWindow(MessageTarget page);
    MessageTarget NormalPageWindow() const;

protected:
    InstrumentModule(std::unique_ptr<CCablor> transport, const DeviceThreadRules& rules, unsigned int runStopCommand);

    // Binds the object to its control block (Initial_Device_Data, InitialThisDeviceSignalAndWave);
    // the device begins a new life, which CloseDevice ends.
    void BindControlBlock(SharedMemControlHandle* handle);
    // The start of InitialThisDeviceSignalAndWave: binds the block, opens the instrument once (which
    // brings its connect status up to date) and closes it again, and takes the block's Free mutex
    // for the signals to be made. False, nothing to make, without a block or when the mutex was not
    // had within freeWaitMs.
    bool BeginSignalSetUp(SharedMemControlHandle* handle);
    // Makes the device's reconfigure event afresh and clears the threads' flags (a device set up).
    void ResetThreadsAndReConfigEvent();
    DeviceThreads& Threads() { return m_threads; }
    const DeviceThreads& Threads() const { return m_threads; }
    // Ends both threads whatever the statuses say (removal, destruction).
    void stopAllThreads();
    // The device's part of closing its bar, once in a device's life: resumes a suspended device,
    // stops both threads, switches the instrument off (opening it for that when it is closed),
    // frees the block's signal labels under its Free mutex (the module forgets its references to
    // them, forgetSignals) and the capture buffers. Closing again does nothing: the instrument stays
    // as it was left, switched off.
    void CloseDevice();
    // Initial_Device_Data's set-up of the device from the model's defaults (cursors, settings,
    // calibration zeroed, connect status -2).
    virtual void setUpFromDefaults() = 0;
    // Loads the instrument's calibration blocks (when it holds any) after it was identified.
    virtual void loadCalibration() = 0;
    // Switches the instrument's supplies and relays off before it is closed for good.
    virtual void switchOff() = 0;
    // Drops the module's references to the block's signal labels (freed just after), under the
    // Free mutex.
    virtual void forgetSignals() = 0;
    // The device type whose control-bar factory builds this device's bar (DeviceCodes.h), and
    // whether the bar exists. Default: no type, no bar.
    virtual int controlBarType() const { return 0; }
    virtual bool hasControlBar() const { return false; }

    // A pause on the devices' clock; inside a procedure on the window's thread the window paints
    // meanwhile (sleepDispatching).
    static void deviceSleepMs(int ms);

    // Opens the instrument of the control block's identity without powering it. An identity
    // without a serial is opened only while it can reach no other instrument of the model
    // (DeviceDiscovery::OpenIdentity); otherwise the user is told refusalText, once per device and
    // never from a worker thread. 1 when open.
    int openBlockIdentity(const DeviceDiscovery::ModelRules& rules, const char* refusalText);
    // openBlockIdentity, then the supplies (DeviceDiscovery::PowerUp): connected and 1; otherwise
    // closed again, marked as failing to open, and 0.
    int openPoweredBlockIdentity(const DeviceDiscovery::ModelRules& rules, const char* refusalText);
    // A device whose instrument was not found (connect status -2) takes the first instrument of its
    // model that no device in `known` holds (DeviceDiscovery::ReFindDevice); found(), when given,
    // prepares it. Then it is shown under showName of the new serial and is identified but not
    // open (-1). 1 when one was found.
    using ShowNameOf = std::string (*)(const std::uint8_t (&serial)[8]);
    int reFindBlockIdentity(const std::vector<const USB_DEVICE_ALL_ID*>& known,
                            const DeviceDiscovery::ModelRules& rules, ShowNameOf showName,
                            void (*found)(InstrumentModule&) = nullptr);

    // The control block's Free mutex (the signal list, render workers), waited for at most
    // timeoutMs.
    bool lockFree(int timeoutMs);
    void unlockFree();

    // DeviceThreadHost, the parts every instrument answers alike.
    SharedMemControlHandle* threadControlBlock() override { return m_block; }
    Event* threadReconfigEvent() override { return m_reconfig.get(); }

private:
    std::unique_ptr<CCablor> m_usb;
    DeviceStatus m_status;
    RegisterProtocol m_reg;
    mutable std::recursive_mutex m_settingsMutex;
    SharedMemControlHandle* m_block = nullptr;
    bool m_closed = false;          // CloseDevice has ended this life of the device
    bool m_bareRefusalTold = false; // the user heard once why this device is not opened
    std::shared_ptr<Event> m_reconfig;
    unsigned int m_runStopCommand;
    mutable std::mutex m_pageMutex;
    MessageTarget m_page;
    // Last: it stops (and joins) the threads before anything they use is destroyed.
    DeviceThreads m_threads;
};

// The Run-key watch's steps that every instrument takes alike: the key is read with the status
// register, and a press starts a run when a control page can run it and the key is set to run/stop.
class InstrumentRunKeySteps : public RunKeySteps {
public:
    explicit InstrumentRunKeySteps(InstrumentModule& module) : m_module(module) {}

    int readRunKey() override;
    bool keyStartsRun() override;

protected:
    // The key's function as the settings hold it (0 none, 1 run/stop, 2 force trigger); read under
    // the settings lock.
    virtual int keyFunction() const = 0;

private:
    InstrumentModule& m_module;
};

} // namespace corvanta

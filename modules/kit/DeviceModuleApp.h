#pragma once
#include "SectionLosses.h"
#include "messages/MessageSink.h"
#include "text/ColorRef.h"

#include <cstdint>
#include <string>
#include <vector>

struct SharedMemControlHandle;
struct USB_DEVICE_ALL_ID;
struct SignalLabel;
struct VoltageCursorData_Struct;
struct AutoCalResultStatus;
class CSizingControlBar; // the docking bar base (shared/); a device's bar is a CPropSheetBar built on it
class QMainWindow;       // the main frame the bars dock in
class QRect;

namespace corvanta {
namespace io {
class ByteReader;
class ByteWriter;
} // namespace io
} // namespace corvanta

// The device-module interface: what the device manager calls on every device's module object
// (CVemora_MApp, CDSO5300App, CTiko_LAApp, CFG6040App, CYFileApp). One object exists per listed
// device; the device manager creates it with new, keeps it in the control block's pDeviceApp and
// deletes it on removal. A short-lived object of an instrument class also runs the search for new
// instruments (Find_This_Device) and is deleted right after.
//
// Results follow the system's habit: int 1 (nonzero) for success or "yes", 0 for failure or "no".
// Nothing throws.
//
// Every method has a neutral default here, so that a module implements only what it supports
// (the file device implements Initial_Device_Data with its file, the signal adders, the selected-
// signal text, SetThisDeviceDefaultCustomerSet and the document section). The defaults are the
// values the device manager's forwarders give for a device type that lacks the method: 0, 0.0,
// 1.0 for an amplifier, null, an empty text, nothing done.
//
// Calling order of the device manager for one instrument device:
//     construct; Initial_Device_Data(block); [scopes] InitialThisDeviceAutoCalResult();
//     [scopes] AddThisDeviceAllVoltageCursor(cursor list); InitialThisDeviceSignalAndWave(block);
//     ThisDeviceIsBeginWork(); later CreateThisDeviceCtrlDialog(...).
// A device re-created from a document skips the signal step and ThisDeviceIsBeginWork; its
// ReadThisDeviceFromFile rebuilds the signals and begins the work itself.
// Removal: [scopes] WriteCurrentSetToProfile(); CloseThisDeviceBar() (stops the threads, powers
// the hardware down); [scopes] RemoveThisDeviceAllVoltageCursor(list);
// RemoveThisDeviceAutoCalResult(); delete.
//
// Status messages to the device manager's page (WMU_DEVICE_CONNECT_STATUS, WMU_DEVICE_WORK_STATUS)
// go to the page given to CreateThisDeviceCtrlDialog and carry the device's control block in wParam;
// they and the messages to the main window are posted through the modules' message sink
// (ModuleHost.h).
//
// Overloads: a module that overrides one overload of a name (Initial_Device_Data) adds
// `using CDeviceModuleApp::Initial_Device_Data;` so the other stays visible.
class CDeviceModuleApp {
public:
    CDeviceModuleApp() = default;
    virtual ~CDeviceModuleApp() = default;
    CDeviceModuleApp(const CDeviceModuleApp&) = delete;
    CDeviceModuleApp& operator=(const CDeviceModuleApp&) = delete;

    // ---- Discovery -----------------------------------------------------------------------------

    // Fills found (emptied first) with an identity record for every connected instrument of this
    // model (vendorId, productId) that is not among known; eepromIndex is stored in each record.
    // 1 when found is not empty. Default: found emptied, 0.
    virtual int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                 std::vector<USB_DEVICE_ALL_ID>& found,
                                 const std::vector<const USB_DEVICE_ALL_ID*>& known);

    // Only while the connect status is -2: finds this device's instrument again (by the control
    // block's ids and serial, or the first unknown one when the block's serial is empty), renews
    // the block's serial and display name and sets connect status -1. 1 when found. Default 0.
    virtual int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known);

    // Hot-plug poll on every system device change: arrival and loss of the instrument update the
    // connect status (and begin or end the work). 1 when the status changed. Default 0.
    virtual int CheckThisDeviceChange();

    // ---- Binding and start -----------------------------------------------------------------------

    // Binds the object to its control block and sets it up from the model defaults; an instrument
    // module then opens and identifies its instrument. 1 when the instrument could be opened (the
    // device stays listed either way). Default: 0.
    virtual int Initial_Device_Data(SharedMemControlHandle* handle);

    // The file device's form: binds the block and imports the open file (a VCD file) into its
    // store. Default (instrument modules): 0, nothing read.
    virtual int Initial_Device_Data(SharedMemControlHandle* handle, corvanta::io::ByteReader& file);

    // Creates the device's signals and buses and makes its store free (sets Done and Exec).
    // Default: nothing.
    virtual void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle);

    // Starts the device's work after it was listed (for an instrument: the Run-key watch).
    // Default: nothing.
    virtual void ThisDeviceIsBeginWork();

    // ---- Run control -----------------------------------------------------------------------------

    // Starts the acquisition; 1 when it runs. Default 0.
    virtual int Run_Thread_Device();
    // Asks the device to stop its acquisition (through its control page while it runs).
    // Default: nothing.
    virtual void StopThisDevice();
    // 1 while the acquisition runs. Default 0.
    virtual int GetThisDeviceRunStatus();
    // 1 while the acquisition runs a stream into the store (a logic analyzer's FIFO stream, an
    // oscilloscope rolling, the generator's counter readings): the store holds what the run has
    // recorded since it began, and a new run starts from an empty store. 0 for a run that takes
    // triggered captures, each of which replaces the store anyway. Default 0.
    virtual int ThisDeviceRunStreams();
    // System suspend and resume of the device; 1 when it is suspended / resumed. Default 0.
    virtual int Suspend_Device();
    virtual int Resume_Device();
    // Suspend and resume the device's worker threads that exist. Default: nothing.
    virtual void Suspend_This_Device_All_Thread();
    virtual void Resume_This_Device_All_Thread();

    // ---- Connect status --------------------------------------------------------------------------

    // Stores a changed status and reports it to the device manager's page. Default: nothing.
    virtual void SetThisDeviceConnectStatus(int status);
    // A DeviceConnectStatus code. Default -2 (CONNECT_STATUS_NOT_FOUND).
    virtual int GetThisDeviceConnectStatus();
    // 1 when the device counts as connected (each module's rule). Default 0.
    virtual int ThisDeviceIsConnected();

    // ---- Control bar -----------------------------------------------------------------------------

    // Builds the device's docking control bar in frame (bar id offset n; mode 0 docked, 1 floating
    // at the frame's centre, 2 floating hidden), appends it to bars, remembers kivaroPage (the device
    // manager's status page) as the receiver of its status messages and sends it the current
    // connect status. The bar, or null when it could not be created. Default: null.
    virtual CSizingControlBar* CreateThisDeviceCtrlDialog(QMainWindow* frame, corvanta::MessageTarget kivaroPage,
                                                          std::vector<CSizingControlBar*>& bars, int n, int mode);
    // Saves the bar state, destroys the bar and its pages, stops the threads and powers the
    // instrument down. The former bar (for the caller to drop from its bar list; not to be
    // dereferenced), or null when there was none. Default: null.
    virtual CSizingControlBar* CloseThisDeviceBar();
    // Default 0.
    virtual int ThisDeviceCtrlBarIsWindow();
    virtual int ThisDeviceCtrlBarIsVisible();
    // Shows or hides the bar and gives it the focus. Default: nothing.
    virtual void ThisDeviceCtrlBarShowBar();
    // The bar's window rectangle; default: rect left unchanged.
    virtual void GetDeviceCtrlBarRect(QRect* rect);
    // Docks the bar on the frame's dock bar dockBarId at rect (releasing its held size when flag is
    // set or the rectangle changes). Default: nothing.
    virtual void DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* rect, int flag);
    // Docks the bar beside another bar (or at the frame's default place without one).
    // Default: nothing.
    virtual void DockControlBarLeftOf(QMainWindow* frame, CSizingControlBar* otherBar);
    // Rewrites the texts that show the device's names. Default: nothing.
    virtual void UpdateWindowText();
    // Refreshes the probe (channel list) page while it is visible. Default: nothing.
    virtual void UpdateProbeList();

    // ---- Signals ---------------------------------------------------------------------------------

    // Create labels with the module's defaults and append them to the block's signal list (the
    // caller holds the block's Free mutex when the list may be read meanwhile). type 1 logic, 2
    // analog; defaultsClass 0 logic, 1 analog. AddBus returns the bus. Defaults: nothing / null.
    virtual void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           const std::string& name, int source);
    virtual void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                   SignalLabel* bus, int bitIndex, const std::string& name, int source);
    virtual SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                const std::string& name);

    // ---- Settings texts --------------------------------------------------------------------------

    // Appends the model's default-set text ("#DEFAULT" ...). Default: nothing appended.
    virtual void GetThisDeviceDefaultCustomerSet(std::string& out);
    // Applies an edited "#DEFAULT" text: to the model defaults when defaultsFlag is nonzero, else to
    // the selected signals of pane. 0 when applied, else the module's error code. Default 0.
    virtual int SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text);
    // Checks a "#CHECK" text without applying it; out receives an "#UPDATE" answer or nothing.
    // 0 when acceptable, else the module's error code. Default 0.
    virtual int CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out);
    // Appends the settings text of the selected signals of pane (-1 counts as 0).
    // Default: nothing appended.
    virtual void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out);

    // ---- Profile ---------------------------------------------------------------------------------

    // Carries the device's current acquisition settings into the model's profile section (when
    // the model's defaults ask for it). Default: nothing.
    virtual void WriteCurrentSetToProfile();

    // ---- Document section ------------------------------------------------------------------------

    // True for a module that writes a section of its own (its settings, labels and capture): its
    // device's section is never empty, and a save that cannot write it fails. Default false: the
    // device gets an empty section.
    virtual bool KeepsDocumentSection() const { return false; }
    // Writes the device's own section of a document; index is the device's position in the list.
    // handle is the device's control block (the file device works on it; modules bound by
    // Initial_Device_Data use their own). 1 when written. Default 0, nothing written. A module
    // that keeps a section returns 0 when it could not have the device's store (it writes nothing
    // then): the document is not saved.
    virtual int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index);
    // Reads the device's section from the file's current position into the device and finishes
    // the load. 1 when the section was read to its end. Default 0, nothing read.
    virtual int ReadThisDeviceFromFile(corvanta::io::ByteReader& file, SharedMemControlHandle* handle);
    // What the last ReadThisDeviceFromFile met that the user must hear of, beyond whether the
    // section was read to its end: values that failed their checks (not taken), a capture that
    // held more than the store (kept up to what fits), a capture whose bytes were damaged (kept up
    // to the damage).
    struct SectionProblems {
        std::int64_t rejectedValues = 0;
        bool captureCut = false;
        bool captureDamaged = false;
        std::int64_t skippedLabels = 0;     // signals beyond what a device carries: not read
        std::int64_t sharedSources = 0;     // signals on a source another signal has (a damaged id)
        std::int64_t disorderedRecords = 0; // capture records with a source id out of order or unknown
        bool cutByDamage = false;           // the capture ends early: a time ran backwards there
        std::int64_t cutAfter = 0;          // with cutByDamage: the time of its last record kept
        std::int64_t lostRecords = 0;       // with cutByDamage: the records after it, lost
        corvanta::SectionLosses losses;     // records and labels damage cost, one by one
    };
    const SectionProblems& LastSectionProblems() const { return m_sectionProblems; }

    // ---- Timebase and analog scaling -------------------------------------------------------------

    // Sample rate in Hz. Default 0.0.
    virtual double GetThisDeviceSampleRate();
    // Number of analog channels. Default 0.
    virtual int GetThisDevice_DSO_Class_Size();
    // Display gain of a held capture for a channel. Default 1.0.
    virtual double GetThisDeviceSoftAmplifier(int channel);
    // The 10-bit analog code of the channel's DC-offset level. Default 0.
    virtual int GetThisDeviceDCOffsetIntValue(int channel);
    // The DC-offset code recorded when the held capture was taken. Default 0.
    virtual unsigned GetThisDeviceDSOCHLastDCOffsetValue(int channel);
    // Default 0.
    virtual int GetThisDevicePersistMode();
    virtual int GetThisDeviceDrawLineMode();
    // AD-relative level (1.0 = ten divisions) to volts at the channel's current setting, and the
    // same for a difference; RealDifVoltageToAD_DifVoltage is the inverse. Devices with one
    // analog channel ignore channel. Defaults 0.0.
    virtual double ADRealVoltageToRealVoltage(int channel, double value);
    virtual double AD_DifVoltageToRealDifVoltage(int channel, double value);
    virtual double RealDifVoltageToAD_DifVoltage(int channel, double value);

    // ---- Measurements ----------------------------------------------------------------------------

    // Creates (once) and resets the measurement records. Default: nothing.
    virtual void InitialThisDeviceAutoCalResult();
    // Frees them. Default: nothing.
    virtual void RemoveThisDeviceAutoCalResult();
    // Number of measurement records. Default 0.
    virtual int GetThisDeviceAutoCalResultSize();
    // The record of a channel, null for other channels. Default null.
    virtual AutoCalResultStatus* GetThisDeviceAutoCalResultSPtr(int channel);

    // ---- Spectrum input --------------------------------------------------------------------------

    // Number of channels with a spectrum input block. Default 0.
    virtual int GetThisDeviceSpectrumSize();
    // The channel's time-domain block (AD-relative levels, DC offset removed) and its length.
    // Devices with one analog channel ignore channel. Defaults null and 0.
    virtual const double* GetThisDeviceSpectrumDataPtr(int channel);
    virtual int GetThisDeviceSpectrumDataLength(int channel);
    // The trace colour of the channel. Default 0.
    virtual corvanta::COLORREF GetThisDeviceSpectrumWaveColor(int channel);
    // Whether the channel's spectrum is shown. Defaults: nothing, 0.
    virtual void SetThisDeviceSpectrumShowWave(int channel, int show);
    virtual int GetThisDeviceSpectrumShowWave(int channel);
    // The channel's name. Default: empty.
    virtual std::string GetThisDeviceSpectrumChannelName(int channel);

    // ---- Voltage cursors -------------------------------------------------------------------------

    // Appends the device's voltage cursors to the device manager's cursor list. Default: nothing.
    virtual void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list);
    // Removes every entry of the list that is one of the device's cursors and frees the cursors.
    // Default: nothing.
    virtual void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list);
    // Turns pixel row y (the view's units) of pane into the cursor's level. 1 only for one of the
    // device's own cursors. Default 0.
    virtual int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y);
    // Recomputes the cursor's pixel offsets in both panes. 1 only for one of the device's own
    // cursors. Default 0.
    virtual int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor);

protected:
    SectionProblems m_sectionProblems; // set by the module's section reader
};

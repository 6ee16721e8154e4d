#pragma once
#include "kit/WaitDispatch.h"
#include "messages/MessageSink.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "text/ColorRef.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CInstrumentTreeCtrl;
class CViewSettings;
class CY_WriterView;
class QWidget;
struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {

// Whether no label of the device other than `ignore` has the name, letter case ignored.
bool LabelNameFree(const SharedMemControlHandle* device, const std::string& name, const SignalLabel* ignore);

// One voltage cursor of the device manager's list as the view draws it.
struct VoltageCursorMark {
    int index = -1;               // position in the device manager's cursor list
    const void* signal = nullptr; // the SignalLabel the cursor belongs to
    int show = 0;                 // the cursor bar's show flag
    COLORREF color = 0;
    int imageIndex = 0;
    int yOffset = 0; // the cursor's line in the pane row, view units (HIMETRIC, y up)
    int markerX = 0; // the x its marker was last drawn at (view units), for the hit test
    std::string name;
};

// What the waveform panes and the signal trees need of the program around them: the device list
// and the device manager's facades, the voltage cursors, the global view settings, the units
// helper's time text, the error box, the message route to the main frame, the pane splitter and
// the instrument tree bar. The main frame implements it (forwarding to the device manager, its
// splitter and its bars); tests implement it over their own devices.
//
// Every call is made on the user-interface thread. Render workers never call the host: what they
// need is copied into their job.
class DisplayHost {
public:
    virtual ~DisplayHost() = default;

    // ---- Devices (GetDevicePtr and the device facades) ------------------------------------------
    virtual int deviceCount() const = 0;
    virtual SharedMemControlHandle* device(int index) const = 0;   // null outside the list
    virtual int analogChannelCount(int device) const { return 0; } // GetDevice_DSO_Class_Size
    virtual double softAmplifier(int device, int channel) const { return 1.0; }
    virtual int dcOffset(int device, int channel) const { return 0; }
    virtual unsigned lastDcOffset(int device, int channel) const { return 0; }
    virtual int persistMode(int device) const { return 0; }
    virtual int drawLineMode(int device) const { return 0; }

    // ---- Voltage cursors ------------------------------------------------------------------------
    // The cursors of the device manager's list in list order, with their line for the pane row.
    virtual std::vector<VoltageCursorMark> voltageCursors(int paneRow) const { return {}; }
    virtual void setVoltageCursorXOffset(int index, int x) {}
    // The marker image of a cursor (the device manager's cursor image list); null when none.
    virtual QImage voltageCursorImage(int imageIndex) const { return {}; }
    // UpdateAllDeviceVoltageCursorY_OffsetPixel.
    virtual void updateVoltageCursorOffsets() {}
    // A dragged cursor dropped at y (view units) of its row in the pane row: its device sets the
    // cursor's level (SetVoltageCursorBarPixelToVoltage). False when no device took it.
    virtual bool setVoltageCursorPixel(int paneRow, int index, int y) { return false; }
    // The view's cursor drag state, mirrored into the device manager's cursor bar.
    virtual void publishVoltageCursorDrag(int hover, int dragging, int index) {}
    // UpdateAllDeviceProbeListDlg, after the tree wrote its structure into the labels.
    virtual void updateProbeListDialogs() {}

    // ---- Settings, texts, errors ---------------------------------------------------------------
    virtual CViewSettings& viewSettings() = 0;
    // CUnitFormatter::FormatTime of a position ("%9.5f%cs"). Called from render workers too, so it
    // must keep no state.
    virtual std::string formatTime(std::int64_t position) const = 0;
    // The same for a measured time that need not be a whole position.
    virtual std::string formatTimeValue(double positions) const { return formatTime(std::llround(positions)); }
    // CUnitFormatter's frequency text ("%9.5f%cHz") of the inverse of a period in positions.
    virtual std::string formatFrequency(double period) const = 0;
    // A string of the program's language bundle.
    virtual std::string loadString(unsigned id) const { return {}; }
    // The "Bar Status Dialog" for a new time-bar measurement: true (with its choice) after OK.
    virtual bool askMeasurement(int& device, int& channel, int& firstBar, int& secondBar, int& type) { return false; }
    // The error box of a failed wait: string 61447 followed by the place's tag.
    virtual void showWaitError(const std::string& tag) {}
    // The document's modified flag: a new capture, and every edit of what the document saves (time
    // bars, measurements, voltage cursors, the signals' names, buses, checks and row heights, the
    // display options), change the document.
    virtual void setDocumentModified() {}
    // A message box with a fixed text ("TreeCtrl Error!").
    virtual void showMessage(const std::string& text) {}
    // The tree bar's item image (27 x 11) at an index of its image list; null when none.
    virtual QImage treeItemImage(int imageIndex) const { return {}; }
    // The input error box with a string of the language bundle (ShowInputErrorBox).
    virtual void showInputError(unsigned id) {}
    // The warning sound of a refused drop.
    virtual void beep() {}
    // Runs read() while the device's store cannot change (its capture is whole): while the display
    // holds the store for drawing it, or with its token taken for the moment. With waitMs the
    // token is waited for that long with the window's messages flowing (the display draws and
    // gives stores back meanwhile); without it, one try. False, and read() not run, when the store
    // could not be had: the device is writing or another reader holds the store. The host's
    // default takes the token only.
    virtual bool readDeviceStore(int device, const std::function<void()>& read, int waitMs = 0);
    // Whether the display holds the device's store for drawing its capture (the render chain has
    // taken it and not yet given it back): the capture is whole, and the device writes nothing
    // until the chain ends, which it does on the window's thread only.
    virtual bool storeHeldForDrawing(const SharedMemControlHandle* device) const { return false; }
    // How long a step the user asked for (a find, a dropped time bar) waits for a store while the
    // instruments run: the store is free between two captures, and after this long the step tells
    // the user that the instrument is busy.
    static constexpr int UserStoreWaitMs = 1000;

    // ---- Signal labels --------------------------------------------------------------------------
    // The device manager's AddBus (device, 1, 0, 4, name): a new logic bus label of the device,
    // appended to its list (the caller holds the device's mutex). Null when none was made.
    virtual SignalLabel* addBus(int device, const std::string& name) { return nullptr; }
    // Whether no label of the device other than `ignore` has the name, letter case ignored
    // (AnyDeviceIsSameChannelName). The default asks the device's list directly.
    virtual bool signalNameFree(int device, const std::string& name, const SignalLabel* ignore) const;

    // ---- Messages -------------------------------------------------------------------------------
    virtual MessageSink* messageSink() const = 0;
    virtual MessageTarget mainWindow() const = 0;
    virtual MessageTarget analysisBar() const { return {}; }

    // ---- Pane splitter --------------------------------------------------------------------------
    virtual int splitterRows() const { return 1; }
    virtual int splitterColumns() const { return 1; }
    // The pane at (row, column); null when the splitter has none there.
    virtual CY_WriterView* pane(int row, int column) const = 0;
    // The splitter's active pane; null when none.
    virtual CY_WriterView* activePane() const { return pane(0, 0); }

    // ---- Instrument tree bar --------------------------------------------------------------------
    // The signal tree of a splitter row; null when the bar has none for it.
    virtual CInstrumentTreeCtrl* paneTree(int row) const = 0;
    // CInstrumentTreeBar::AddTree: a new tree for the next row, captioned "Channels"; null when
    // the bar cannot make one.
    virtual CInstrumentTreeCtrl* addTree() { return nullptr; }
    // The bar's client rectangle in the coordinates of the trees' parent; empty when no bar.
    virtual QRect treeBarClientRect() const { return {}; }
    // The bar's tab strip: its tab count, and a rebuild with "All" and one tab per device (by
    // sketch name) with tab 0 selected.
    virtual int deviceTabCount() const { return 0; }
    virtual void rebuildDeviceTabs(const std::vector<std::string>& sketchNames) {}
    virtual void selectDeviceTab(int index) {}
    virtual void placeDeviceTabStrip(const QRect& rect) {}

    // ---- Find -----------------------------------------------------------------------------------
    // The program's language index (the pattern finder shows its texts in it).
    virtual int languageIndex() const { return 1; }
    // The program's information box with a string of its bundle (CY_WriterApp::ShowInfoBox).
    virtual void showInfoBox(unsigned id) {}
    // ---- Property sheets ------------------------------------------------------------------------
    // The view settings sheet over parent, modal. True when it ended with OK; the host has then
    // redrawn every other pane, the caller redraws itself.
    virtual bool runViewPropertySheet(QWidget* parent) { return false; }
    // The "Property Setup" sheet of the signals checked in the trees, modal, over parent.
    virtual void runSelectedSignalsSheet(QWidget* parent) {}

protected:
    // The one way a store is read (readDeviceStore): at once while heldForDrawing() says the
    // display holds it, otherwise with its token (Exec) taken for the read and given back, Done
    // left as it was. Both are tried again, with the messages flowing, until waitMs has passed.
    static bool readStoreWithToken(SharedMemControlHandle* d, const std::function<void()>& read, int waitMs,
                                   const std::function<bool()>& heldForDrawing);
};

inline bool DisplayHost::readDeviceStore(int index, const std::function<void()>& read, int waitMs) {
    return readStoreWithToken(device(index), read, waitMs, [] { return false; });
}

inline bool DisplayHost::readStoreWithToken(SharedMemControlHandle* d, const std::function<void()>& read, int waitMs,
                                            const std::function<bool()>& heldForDrawing) {
    if (!d || !d->hExecEvent)
        return false;
    return waitDispatching(
        [&](int sliceMs) {
            if (heldForDrawing()) {
                read(); // the device waits for the drawing and writes nothing meanwhile
                return true;
            }
            if (!d->hExecEvent->wait(sliceMs))
                return false;
            read();
            d->hExecEvent->set(); // the token back; Done stays as it was
            return true;
        },
        std::max(waitMs, 0));
}

inline bool DisplayHost::signalNameFree(int index, const std::string& name, const SignalLabel* ignore) const {
    return LabelNameFree(device(index), name, ignore);
}

} // namespace corvanta

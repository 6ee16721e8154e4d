#pragma once
#include "document/DocumentBlocks.h"
#include "document/DocumentReport.h"

#include <optional>
#include <string>

namespace corvanta {

namespace io {
class ByteReader;
}

// What the document needs of the windows around it. The main program's frame provides it; tests
// provide their own. Called on the user-interface thread.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // The scale of the document's first view; nullopt when the document has no view.
    virtual std::optional<DocumentViewScale> viewScale() const = 0;
    // Sets the first view's scale from a document (only called while viewScale() has a value):
    // start position, start line, centre position, pixel length, page span, half span, then the
    // time per division.
    virtual void setViewScale(const DocumentViewScale& scale) = 0;

    // Removes every device with its control bar; the device tabs and signal trees are emptied and
    // the panes redrawn.
    virtual void removeAllDevices() = 0;
    // Gives the listed devices their control bars, tabs and tree items.
    virtual void createDeviceBars() = 0;
    // Repaints the analysis bar's lists.
    virtual void refreshAnalysis() = 0;
    // Mode 1: every view updates; any other mode: each view re-shows itself with that mode.
    virtual void redrawViews(int mode) = 0;
    // The keyboard focus to the device manager's bar.
    virtual void focusDeviceManager() = 0;

    // The name of a document that has no file yet, in the user's language, as the title bar shows it.
    virtual std::string untitledName() const { return "Untitled"; }
    // The question whether to save the changes of the document titled so: 1 yes, 0 no, -1 cancel.
    virtual int askSaveChanges(const std::string& title) = 0;
    // Asks where to save the document; the suggested name is a file name. Empty: cancelled.
    virtual std::string chooseSavePath(const std::string& suggestedName) = 0;
    // Asks which file to import as a file device (the import command's open-file dialog, "*.vcd"
    // and the VCD filter first). Empty: cancelled.
    virtual std::string chooseImportPath() { return {}; }
    // Adds a file device for the open VCD file named so (the file's name without its folder);
    // false, with nothing added, for a name that is no VCD file's or a file the device manager
    // could not take (it has told the user).
    virtual bool openVcdAsFileDevice(const std::string& /*name*/, io::ByteReader& /*file*/) { return false; }
    // Tells the user what opening or saving a file met (a failure, or a document opened with
    // problems).
    virtual void showReport(const DocumentReport& report) = 0;
    // Long work starts and ends (a wait cursor).
    virtual void beginWait() {}
    virtual void endWait() {}
};

} // namespace corvanta

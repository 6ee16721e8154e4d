#pragma once
#include "document/DocumentHost.h"
#include "document/DocumentReport.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CViewSettings;
struct SharedMemControlHandle;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

using BOOL = int;

// The main program's document: the project file (".ywv") and the commands around it. It holds no
// waveform data of its own (that lives in the devices' stores); it writes and reads the display
// settings, the first view's scale, the time bars, measurements and automatic-measurement list of
// the global settings, and the devices with their settings and captures.
//
// A project file, in order: the header comment lines; the display block; the view block; the
// settings' time-bar, measurement and automatic-measurement sections; the device-set section and
// each device's own section (core/DeviceSetSection.h).
//
// Opening checks the whole of the document's own part (header to device-set section) before it
// changes anything: a file that is no project file, or is damaged there, leaves the devices, the
// settings and the picture as they were. Only then are the devices removed, the settings taken,
// and the devices re-created from the file, each filling itself from its own section.
//
// Engine code: what it needs of windows comes through the DocumentHost. User-interface thread only.
class CY_WriterDoc {
public:
    // modifiedFlag: the program's modified flag, which the document reads and writes (and which the
    // views set when the user changes the picture). The settings and the host outlive the document.
    CY_WriterDoc(CViewSettings& settings, corvanta::DocumentHost& host, int& modifiedFlag);
    CY_WriterDoc(const CY_WriterDoc&) = delete;
    CY_WriterDoc& operator=(const CY_WriterDoc&) = delete;

    // Modified: the flag is set (an edit of what the document saves, a new capture), or the first
    // view was zoomed or moved since the document was last taken as saved. The views change their
    // scale in many ways (scroll bars, wheel, keys, zoom, find, going to a time bar), so the scale
    // is compared rather than told.
    BOOL IsModified() const;
    // Clearing the flag takes the document as it stands as saved, the first view's scale with it.
    void SetModifiedFlag(BOOL modified = 1);
    // The file the document was opened from or saved to; empty for a new document (and for one
    // made from a VCD file, which must never be written over with a project file).
    const std::string& GetPathName() const { return m_path; }
    // The name shown in the frame's caption: the file's name; empty for a new document.
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    // The document's file (and its name as the title); empty makes it a document without a file.
    void SetPathName(const std::string& path);
    // 1 when a view block was applied from a file, 0 for a new document. The first view's initial
    // update takes the file's scale while it is set, and clears it.
    int ViewBlockApplied() const { return m_viewBlockApplied; }
    void ClearViewBlockApplied() { m_viewBlockApplied = 0; }

    // New: the devices removed with their bars, the panes redrawn, the time unit 1 ns, no path.
    BOOL OnNewDocument();
    // Opens a project file. FALSE (the user told which file and why, nothing changed) when the file
    // cannot be opened, is no project file or is damaged in the document's own blocks. TRUE when it
    // was opened; problems met in the devices' sections are told too. The document then has the
    // file's path and starts unmodified.
    BOOL OnOpenDocument(const std::string& path);
    // Writes the document to the file: into a new file beside it first, which then replaces it, so
    // a failed save leaves the old file as it was. FALSE (the user told) on failure.
    BOOL OnSaveDocument(const std::string& path);
    // Save: to the document's own file, or (without one) where the user chooses. FALSE when it failed
    // or the user cancelled.
    BOOL DoFileSave();
    // Save As: where the user chooses.
    BOOL DoFileSaveAs();
    // Import VCD File (command 32777): the user picks a file; a VCD file is added as a file device
    // beside the devices listed, and the document becomes modified. A file that cannot be opened
    // or whose name does not end in ".vcd" is ignored without a word. TRUE when a device was added.
    BOOL OnImportVcd();
    // Stops every device, then, for a modified document, asks whether to save. FALSE when the user
    // cancelled or the save failed (the caller must not go on).
    BOOL SaveModified();
    // The work SaveModified stopped the devices for was given up (a Cancel, a save that failed, a
    // file refused before it changed anything): the devices that took triggered captures before
    // it run again, as long as the device list is still the one that was stopped. A device whose
    // run streamed into its store stays stopped with what it recorded, as the stop left it: a new
    // run would start its stream from an empty store. The user's Run starts it afresh.
    void RunStoppedDevicesAgain();

    // The project file through a writer (saving). False when the file failed or a device's section
    // could not be written (unsavedDevice, when given, then names the device): nothing of it may
    // be kept.
    bool Serialize(corvanta::io::ByteWriter& archive, std::string* unsavedDevice = nullptr);
    // The project file from a reader (opening): report.result says whether it was loaded.
    void Serialize(corvanta::io::ByteReader& file, corvanta::DocumentReport& report);

    void RedrawViews(int mode) { m_host.redrawViews(mode); }

    // While a file is being read: what the devices tell the user then joins the document's own
    // report (one message for the whole file).
    bool IsReading() const { return m_reading; }
    void AddDeviceNotice(const std::string& text) { m_deviceNotices.push_back(text); }

    const corvanta::DocumentReport& lastReport() const { return m_lastReport; }

    // Makes the writer a save writes through, once the file beside the document (`path`) is made.
    // Tests stand in a file whose writes fail as a full disk's do; unset, the file beside is
    // written.
    using SaveFileMaker = std::function<corvanta::io::ByteWriter(const std::string& path)>;
    void setSaveFileMaker(SaveFileMaker make) { m_makeSaveFile = std::move(make); }

private:
    BOOL DoSave(const std::string& path);
    void finish(const corvanta::DocumentReport& report);

    CViewSettings& m_settings;
    corvanta::DocumentHost& m_host;
    int& m_modified;
    // The first view's time per division, start line and start position when the document was last
    // taken as saved; nullopt while it has no view.
    std::optional<corvanta::DocumentViewScale> m_savedScale;
    std::string m_path;
    std::string m_title;
    int m_viewBlockApplied = 0;
    bool m_reading = false;
    std::vector<std::string> m_deviceNotices;
    corvanta::DocumentReport m_lastReport;
    // What the last SaveModified stopped: the devices listed then and those of them that ran in
    // triggered captures.
    std::vector<SharedMemControlHandle*> m_listedAtStop;
    std::vector<SharedMemControlHandle*> m_capturingAtStop;
    SaveFileMaker m_makeSaveFile;
};

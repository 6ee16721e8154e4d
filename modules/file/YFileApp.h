#pragma once
#include "VcdReport.h"
#include "VcdSource.h"

#include "kit/DeviceModuleApp.h"
#include "kit/SignalLabel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a document section reading met, for the user and for tests.
struct FileSectionReport {
    bool foreignSection = false;     // the section belongs to another kind of device: nothing was loaded
    bool truncated = false;          // the document ended (or a value could not be read) inside the section
    bool cut = false;                // the recording held more than the store: it was read up to what fits
    std::int64_t rejectedValues = 0; // label fields and records that failed their range check (skipped)
    std::int64_t skippedLabels = 0;  // labels beyond what a device carries
    bool damaged = false;            // the recording's bytes are damaged: read up to the damage
    bool cutByDamage = false;        // a time ran backwards: the recording ends at cutAfter
    std::int64_t cutAfter = 0;
    std::int64_t lostRecords = 0;    // with cutByDamage: the records lost after cutAfter
};

// The file device's module object (device type 2): a recording shown like a stopped instrument.
// Its data are the labels and the store of its control block: filled once from a VCD file
// (Initial_Device_Data) or from its section of a document (ReadThisDeviceFromFile), then only
// read. No hardware, threads, control bar, cursors or spectrum.
namespace corvanta {
class LanguageBundle;
struct SettingsItem;
} // namespace corvanta

class CYFileApp : public CDeviceModuleApp {
public:
    CYFileApp() = default;

    // ---- VCD import ------------------------------------------------------------------------------

    // Binds the block and imports the VCD file from the reader's current position into the
    // block's labels and store. The store must be mapped and both store events non-signalled; at
    // the end the store is handed to the readers (Done, then Exec set). Always 1: what could be
    // read is kept, and anything the user must know (a recording cut to the store, a time going
    // backwards, dropped changes) is told through the notice handler and kept in lastImportReport.
    using CDeviceModuleApp::Initial_Device_Data;
    int Initial_Device_Data(SharedMemControlHandle* handle, corvanta::io::ByteReader& file) override;
    // The same from any byte source.
    int importVcd(SharedMemControlHandle* handle, corvanta::VcdSource& source);

    const corvanta::VcdReport& lastImportReport() const { return m_importReport; }

    // The keyword code of `length` bytes of text from start (VcdParser::tokenCode).
    static int GetTokenIndex(const char* text, int start, int length);
    // The factor from a time unit to nanoseconds by unit code: 0 ps, 1 ns, 2 us, 3 ms, 4 s, 5 fs.
    static double GetAdjTimeBase(int unitCode);

    // ---- Labels ----------------------------------------------------------------------------------

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    // The file device's fixed label defaults (not read from the profile).
    static void doDefaultSignalLabelStruct(SignalLabel* label);
    static const SignalLabelDefaults& fileLabelDefaults();
    static void RemoveAllSignalProbe(SharedMemControlHandle* handle);
    static int GetIndexFromSignalStructPtr(SharedMemControlHandle* handle, const SignalLabel* label);

    // ---- Document section ------------------------------------------------------------------------

    // Writes "#DEVICE" index, the labels ("#PROBE") and the store ("#Wave", "#WaveT"). Holds the
    // store token (Exec) meanwhile. 1 when written.
    bool KeepsDocumentSection() const override { return true; }
    int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index) override;
    // Reads the section from the file's position into the block's labels and store, then binds the
    // block and hands the store to the readers. 1 when the section was read to its end; 0 for a
    // section of another kind of device (nothing loaded) or one that ends early (what was read
    // stays). Details in lastSectionReport.
    int ReadThisDeviceFromFile(corvanta::io::ByteReader& file, SharedMemControlHandle* handle) override;
    const FileSectionReport& lastSectionReport() const { return m_sectionReport; }

    // Parts of the reader, each reading from the file's position.
    int ReadProbeSection(corvanta::io::ByteReader& file, SharedMemControlHandle* handle, std::int32_t count);
    int ReadWaveSection(corvanta::io::ByteReader& file, SharedMemControlHandle* handle, std::int64_t count);
    // Binds the block and turns the parent positions read with the labels into parent labels.
    void AssignDelayLoadData(SharedMemControlHandle* handle);

    SharedMemControlHandle* currentHandle() const { return m_handle; }

    // ---- Settings text ---------------------------------------------------------------------------

    // The selected labels' text: "#DEFAULT", 10, "{", fifteen items per selected label in list
    // order (how its lines, colours, row in the pane (-1 counts as 0), value mode, picture and kind
    // are drawn), "}". Without a selected label only the frame.
    void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) override;
    // Applies an edited text of those items to the selected labels (pane -1: a row height goes to
    // both rows); with checkFlag set nothing is applied. 0 when applied; -1 for an item that would
    // act under a name the file device does not know, or an empty item; the item's row + 1 for a
    // row height it refuses (after telling the user the range). A refused text changes no label.
    int SetThisDeviceDefaultCustomerSet(int pane, int checkFlag, const std::string& text) override;
    // One item applied to the selected labels, as above.
    int SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item);

    // ---- Language ----------------------------------------------------------------------------------

    // Makes the current block's language bundle (the file device's, loaded by the device manager)
    // the current one, keeping the one that was; Restore puts that back. Every text of the file
    // device is loaded between the two.
    void DoSetResourceHandleAndLanguage();
    void RestoreResourceHandleAndLanguage();

    // ---- Telling the user ------------------------------------------------------------------------

    // Where the file device's messages to the user go (the program shows them in a message box):
    // the modules' one handler (ModuleHost::setNoticeHandler). Without a handler they are only kept
    // (lastNotice).
    using NoticeHandler = std::function<void(const std::string& text)>;
    static void setNoticeHandler(NoticeHandler handler);
    // What the user was told after the last import or section reading, in the device's language;
    // empty when there was nothing to tell.
    const std::string& lastNotice() const { return m_lastNotice; }

private:
    // The texts, from the current bundle.
    static std::string importNotice(const corvanta::VcdReport& report);
    static std::string sectionNotice(const FileSectionReport& report);
    enum class Notice { Import, Section };
    // Makes the notice of the last import or section reading in the device's language and hands
    // it to the handler.
    void tell(Notice which);

    std::shared_ptr<const corvanta::LanguageBundle> m_savedResource; // current before DoSetResourceHandleAndLanguage
    SharedMemControlHandle* m_handle = nullptr;
    corvanta::VcdReport m_importReport;
    FileSectionReport m_sectionReport;
    bool m_captureWhole = false;                 // the section's capture was read whole (every change it holds)
    std::vector<std::int32_t> m_parentPositions; // "#WBS" of each label read, resolved afterwards
    std::string m_lastNotice;
};

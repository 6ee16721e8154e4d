#pragma once
#include "DeviceModuleApp.h"
#include "DeviceSectionScan.h"
#include "ProbeSection.h"
#include "WaveSection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta::io {
class ByteReader;
}

namespace corvanta {

// What reading an instrument's section met.
struct DeviceSectionReport {
    bool foreign = false;   // the section belongs to another type of device: nothing was taken
    bool truncated = false; // the file ended (or a value could not be read) inside the section
    bool damaged = false;   // bytes of the section could be placed nowhere: read up to them
    DeviceSectionShape shape;
    // Lines framing the section or its blocks that were damaged; what they framed was read.
    std::int64_t damagedFraming = 0;
    // Values of its settings blocks that could not be read (each keeps the device's own).
    std::int64_t lostValues = 0;
    ProbeSectionReport labels;
    WaveSectionReport capture;
    bool labelsRead = false;        // a "#PROBE" block replaced the labels
    std::int64_t sharedSources = 0; // signals read whose source a signal before them has too
    bool busy = false;              // the device's labels could not be had in time: nothing was read
};

// The reader every instrument's section shares: "#DEVICE" and its number, then at the section's own
// level the module's settings blocks ("#TDEVICE", and "#LA", "#DSO" with a number before their
// "{"), the labels ("#PROBE", kit/ProbeSection.h) and the capture ("#Wave", kit/WaveSection.h), as
// walkDeviceSection (DeviceSectionScan.h) finds them: bounded by the next section's head, and past
// damaged lines of the framing.
//
// The settings blocks go to the module's handlers tag by tag, which keep what they take aside:
// the module applies it only when the report says the section was its own (not foreign). The labels
// and the capture replace the device's only once the blocks seen say the section belongs to the
// type: a section with a block the type does not write, or that reaches its labels or capture
// without the blocks that tell the type, is another device's, and reading stops there.
class DeviceSectionReader {
public:
    struct Block {
        const char* tag;
        // A tag line inside the block and its value; depth 1 is the block's own level.
        std::function<void(int depth, const std::string& tag, const SectionValueRead& value)> onValue;
        // A "{" inside the block (depth after it) or a "}" (depth before it); may be empty.
        std::function<void(int depth, bool open)> onBrace;
    };

    // labelDefaults gives a label read the module's defaults before its fields are read.
    DeviceSectionReader(int deviceType, std::vector<Block> blocks, std::function<void(SignalLabel*)> labelDefaults);

    // Reads the section at the file's position. The labels' parent positions are left in
    // parentPositions for resolveParentPositions. 1 when the section was read to its end (its closing
    // line reached, or found damaged where the next section begins).
    int read(io::ByteReader& file, SharedMemControlHandle* handle, std::vector<std::int32_t>& parentPositions,
             DeviceSectionReport& report);

private:
    int m_type;
    std::vector<Block> m_blocks;
    std::function<void(SignalLabel*)> m_labelDefaults;
};

// An instrument's section read with the block's Free mutex held (its labels are replaced): the
// values of the settings, the labels and the capture that failed their checks or could not be read
// are added to rejected. When the
// mutex cannot be had within freeWaitMs, report.busy is set, nothing is read or changed and the
// result is 0.
int readInstrumentSection(io::ByteReader& file, SharedMemControlHandle* handle, int deviceType,
                          std::vector<DeviceSectionReader::Block> blocks,
                          std::function<void(SignalLabel*)> labelDefaults, int freeWaitMs,
                          std::vector<std::int32_t>& parentPositions, DeviceSectionReport& report,
                          std::int64_t& rejected);

// What the open report tells of an instrument's section read so (rejected: the values of the whole
// section that failed their checks).
CDeviceModuleApp::SectionProblems sectionProblemsOf(const DeviceSectionReport& report, std::int64_t rejected);

// The store's Exec token held while a section is written (the acquisition must not rewrite the
// store meanwhile), taken with the caller's messages flowing, given back at the end.
class StoreHeldForSaving {
public:
    // How long saving waits for the store while a capture or a stream pass is written into it.
    static constexpr int DefaultWaitMs = 10000;
    // The wait every save uses (DefaultWaitMs unless set; a test shortens it).
    static void setWaitMs(int timeoutMs);
    static int waitMs();
    // Called with each store once it is held for saving, before the section is written (a test
    // copies the store as the save holds it). Empty: nothing is called.
    static void setHeldObserver(std::function<void(const SharedMemControlHandle&)> observer);

    // timeoutMs < 0: waitMs().
    explicit StoreHeldForSaving(SharedMemControlHandle* handle, int timeoutMs = -1);
    ~StoreHeldForSaving();
    StoreHeldForSaving(const StoreHeldForSaving&) = delete;
    StoreHeldForSaving& operator=(const StoreHeldForSaving&) = delete;
    // False when the token could not be had in time: nothing is to be written.
    bool held() const { return m_handle != nullptr; }

private:
    SharedMemControlHandle* m_handle;
};

} // namespace corvanta

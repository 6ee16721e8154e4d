#pragma once
#include "core/DeviceSetSection.h"

#include <functional>
#include <string>
#include <vector>

namespace corvanta {

// What opening or saving a project file met: enough to tell the user which file, and what was
// wrong.
struct DocumentReport {
    enum class Result {
        Done,       // opened (perhaps with warnings below) or saved
        CannotOpen, // the file could not be opened or created (systemError says why)
        NotProject, // the file is no project file: nothing was changed
        Damaged,    // the project file is damaged in one of its own blocks: nothing was changed
        WriteFailed // saving failed (systemError says why): the file on disk is as it was
    };
    // The document's own blocks, in file order.
    enum class Block { Display, View, TimeBars, Measurements, AutoCal, DeviceSet };

    std::string path;
    Result result = Result::Done;
    Block damagedBlock = Block::Display;
    std::string systemError;
    std::string unsavedDevice; // saving: the device whose section could not be written
    bool replacing = false;    // saving: a file was there (kept when the save fails)
    int rejectedValues = 0;    // values of the document's own blocks out of range (left at their defaults)
    int skippedRecords = 0;    // time bars, measurements and list entries that were out of range or too many
    DeviceSectionsReport devices;
    std::vector<std::string> deviceNotices; // what the devices told while they read their sections

    bool succeeded() const { return result == Result::Done; }
    // Something read from a file the user should hear of.
    bool hasWarnings() const;
};

// String ids of the document's texts in the main program's language bundles.
namespace docids {
inline constexpr unsigned OpenFailed = 20700; // followed by the path
inline constexpr unsigned CannotOpen = 20701; // followed by the system's reason
inline constexpr unsigned NotProject = 20702;
inline constexpr unsigned Damaged = 20703; // %s: the block's name
inline constexpr unsigned NothingChanged = 20704;
inline constexpr unsigned OpenedWithProblems = 20705; // followed by the path
inline constexpr unsigned SaveFailed = 20706;         // followed by the path
inline constexpr unsigned FileKept = 20707;
inline constexpr unsigned SaveChanges = 20708; // %s: the document's title
inline constexpr unsigned FileFilter = 20709;
inline constexpr unsigned BlockDisplay = 20710;    // the blocks' names, in Block order
inline constexpr unsigned DeviceOtherType = 20720; // %s: the device's name
inline constexpr unsigned DevicePartial = 20721;
inline constexpr unsigned DeviceNotCreated = 20722;
inline constexpr unsigned DeviceMissing = 20723;
inline constexpr unsigned DeviceNothingRead = 20724;
inline constexpr unsigned ValuesRejected = 20725; // %d: how many
inline constexpr unsigned DeviceEmpty = 20726;    // %s: the device's name
inline constexpr unsigned DeviceNotSaved = 20727; // %s: the device's name
inline constexpr unsigned DeviceDamaged = 20728;  // %s: the device's name
inline constexpr unsigned DeviceRejected = 20729; // %s: the device's name, %d: how many
inline constexpr unsigned DeviceCut = 20730;      // %s: the device's name
inline constexpr unsigned NoFileWritten = 20731;
inline constexpr unsigned DeviceLabelsSkipped = 20732;     // %s: the device's name, %d: how many
inline constexpr unsigned DeviceCaptureCutAt = 20733;      // %s: the name, %t: the time in ns, %d: records lost
inline constexpr unsigned DeviceRecordsDisordered = 20734; // %s: the device's name, %d: how many
inline constexpr unsigned DeviceSharedSources = 20735;     // %s: the device's name, %d: how many
// What damage cost, record by record and label by label (%s: the device's name, %d: a count or
// a source id, %t: a time in ns, %n: the signal's name).
inline constexpr unsigned DeviceRecordsDropped = 20736;     // %d: how many, %t: the time before the first
inline constexpr unsigned DeviceFirstRecordDropped = 20737; // %t: the time the capture starts at
inline constexpr unsigned DeviceCaptureCount = 20738;       // %d: the records in the file
inline constexpr unsigned DeviceLabelCount = 20739;         // %d: the signals in the file
inline constexpr unsigned LabelPenWidth = 20740;            // %n
inline constexpr unsigned LabelOutOfBus = 20741;            // %n
inline constexpr unsigned LabelOffSource = 20742;           // %n
inline constexpr unsigned LabelNameLost = 20743;            // %d: its source
inline constexpr unsigned SignalOnSource = 20744;           // %d: its source (a signal without a name)
inline constexpr unsigned DeviceDamagedAfter = 20745;       // %t: the last record kept, %d: records lost
inline constexpr unsigned DevicePartialAfter = 20746;       // %t: the last record kept, %d: records lost
inline constexpr unsigned DeviceDamagedBeforeCapture = 20747;
inline constexpr unsigned DevicePartialBeforeCapture = 20748;
inline constexpr unsigned DeviceCaptureEndDamaged = 61564;     // %t: where the capture ends now
inline constexpr unsigned DeviceFirstRecordLevelsKept = 61565; // %t: the time the capture starts at
// The capture ended early and its count could not be right (%t: the last record kept).
inline constexpr unsigned DeviceDamagedAfterCountDamaged = 61566;
inline constexpr unsigned DevicePartialAfterCountDamaged = 61567;
// Damaged lines framing a section or its blocks, read past (%d: how many); its form for one.
inline constexpr unsigned DeviceFramingDamaged = 61544;
inline constexpr unsigned DeviceFramingDamagedOne = 61545;
// Damaged separators between a capture's changes, read as the bytes after them call for (%d: how
// many); its form for one.
inline constexpr unsigned DeviceSeparatorsRepaired = 61568;
inline constexpr unsigned DeviceSeparatorRepairedOne = 61569;
inline constexpr unsigned LabelNameEnd = 61570; // %n: the signal's name, read whole
// The label list ended early with fewer signals than its count (%d: how many were not read).
inline constexpr unsigned DeviceLabelsUnread = 61584;
// The label count was damaged and the list does not show that it was read whole (%d: the signals
// read): how many were lost cannot be told.
inline constexpr unsigned DeviceLabelCountLossUnknown = 61610;
// A file device's capture holds changes of sources no signal names (%d: how many sources).
inline constexpr unsigned DeviceSourcesUnshown = 61611;
// A device's entry in the device-set section was damaged: its type was taken from its ids and
// section, or its vendor or product id from its type (%s: the device's name).
inline constexpr unsigned DeviceTypeTaken = 61590;
inline constexpr unsigned DeviceIdsTaken = 61591;
// A device's name in the device-set section was damaged and could not be read (%s: the device, named
// by DeviceInListPlace).
inline constexpr unsigned DeviceNameLost = 61592;
// A device's serial number or EEPROM index in the device-set section was damaged and could not be
// read; it is 0 (%s: the device's name).
inline constexpr unsigned DeviceIdentityLost = 61600;
// A device without its name: %s its kind, %d its place in the device list.
inline constexpr unsigned DeviceInListPlace = 61593;
// The kinds of device, at DeviceKindUnknown + the device type (1 to 5).
inline constexpr unsigned DeviceKindUnknown = 61594;
// Two neighbouring capture records of which one had a damaged time, and which could not be told:
// both were taken out (%d: how many pairs, %t: the time of the record kept before the first).
inline constexpr unsigned DeviceRecordPairsDropped = 61620;
// The first two records likewise (%t: the time the capture starts at).
inline constexpr unsigned DeviceFirstTwoRecordsDropped = 61621;
// The last record and the capture's end likewise (%t: where the capture ends now).
inline constexpr unsigned DeviceLastRecordAndEndDropped = 61622;
// The capture's end was damaged while records were lost to other damage (%t: where it ends now).
inline constexpr unsigned DeviceCaptureEndDamagedOnly = 61623;
// The capture's count was damaged while records were lost to other damage (%d: the records in the file).
inline constexpr unsigned DeviceCaptureCountOnly = 61624;
// The capture was damaged before its first record, or the file ended there (%d: the records of its
// count); with its count damaged too.
inline constexpr unsigned DeviceDamagedAtCaptureStart = 61625;
inline constexpr unsigned DevicePartialAtCaptureStart = 61626;
inline constexpr unsigned DeviceDamagedAtCaptureStartCountDamaged = 61627;
inline constexpr unsigned DevicePartialAtCaptureStartCountDamaged = 61628;
// A text that counts has its form for one at its id + OneOffset.
inline constexpr unsigned OneOffset = 100;
} // namespace docids

// The message for the user: for a failure which file and why, and that nothing was changed; for
// an opened document with warnings which file and each problem. Texts come from loadString (the
// main program's bundle); "%s" and "%d" in them take the name or number.
std::string describeDocumentReport(const DocumentReport& report,
                                   const std::function<std::string(unsigned id)>& loadString);

} // namespace corvanta

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvanta {

// A label that lost a value to damage, named so the user can find it: by its name, or by its
// source when the name was lost.
struct DamagedLabel {
    enum Loss {
        PenWidth,  // a pen width beyond what a label may have: the default width is used
        OutOfBus,  // its link to its bus was damaged: it is a signal of its own now
        OffSource, // its source id was damaged: it shows no changes
        NameLost,  // its name was damaged: it has none
        NameEnd,   // the zero byte ending its name was damaged: the name and what follows were read whole
    };
    Loss loss = PenWidth;
    std::string name;
    int source = -1;
    bool operator==(const DamagedLabel&) const = default;
};

// What damage in a device's section cost, beyond what the section's readers counted as values:
// what the user is told record by record and label by label.
struct SectionLosses {
    // Capture records taken out alone for a damaged time, and the time of the record kept before
    // the first of them.
    std::int64_t droppedRecords = 0;
    std::int64_t droppedAfter = 0;
    // Pairs of neighbouring capture records of which one had a damaged time, and which one could
    // not be told: both of each were taken out. The time of the record kept before the first pair.
    std::int64_t untoldPairs = 0;
    std::int64_t untoldPairsAfter = 0;
    // The capture's first record (every signal's starting level) was taken out for a damaged time;
    // the capture starts at firstKept. With firstLevelsKept its levels went to the first record kept.
    bool firstRecordDropped = false;
    bool firstLevelsKept = false;
    std::int64_t firstKept = 0;
    // With firstRecordDropped: the first two records went, as which of them had the damaged time
    // could not be told.
    bool firstTwoDropped = false;
    // The capture's end entry was damaged: the capture ends at captureEndAt, one step after its
    // last record kept. With lastDroppedWithEnd its last record went too, as which of the two was
    // damaged could not be told.
    bool captureEndDamaged = false;
    std::int64_t captureEndAt = 0;
    bool lastDroppedWithEnd = false;
    // The records the capture block held (read as records) and those kept of them: a line that says
    // none was lost says so only when they are as many.
    std::int64_t captureRecordsRead = 0;
    std::int64_t captureRecordsKept = 0;
    // Separators between a capture's changes that were damaged and read as the one the bytes after
    // them fit; and whether the capture lost changes all the same (to other damage), so that the
    // user is told none was lost only when that is so.
    std::int64_t repairedSeparators = 0;
    bool captureChangesLost = false;
    // A count of the section that did not match its block; every record or label was read. With an
    // incomplete capture: its count could not be right, so how many records were lost is unknown.
    bool captureCountDamaged = false;
    std::int64_t recordsInBlock = 0;
    bool labelCountDamaged = false;
    std::int64_t labelsInBlock = 0;
    // With labelCountDamaged: the list did not show that it was read whole (it ended early, or tags
    // of a label were read over), so how many labels were lost cannot be told.
    bool labelLossUnknown = false;
    // A file device's signals share a source (its capture is checked against them).
    bool labelSourcesShared = false;
    // The label list ended early (damaged, or cut off) with fewer labels than its count: so many of
    // its labels were not read.
    std::int64_t unreadLabels = 0;
    // The capture ended early (damaged or cut off): the records kept end at readUpTo, and
    // unreadRecords that its count promised were lost.
    bool captureReached = false; // the capture block was read (else damage ended the section before it)
    bool captureIncomplete = false;
    std::int64_t readUpTo = 0;
    std::int64_t unreadRecords = 0;
    std::vector<DamagedLabel> damagedLabels;
    // Sources of a file device's capture whose changes no signal shows (a signal's source id was
    // damaged into another's): the changes are kept.
    std::int64_t unshownSources = 0;
    // Lines framing the section or one of its blocks (a tag, a line end, a brace) that were damaged;
    // what they framed was read all the same.
    std::int64_t damagedFraming = 0;

    // Whether the user must hear of one of them (an incomplete capture is told with the section's
    // own state).
    bool any() const {
        return droppedRecords > 0 || untoldPairs > 0 || firstRecordDropped || captureEndDamaged ||
               captureCountDamaged || (repairedSeparators > 0 && !captureChangesLost) || labelCountDamaged ||
               unreadLabels > 0 || !damagedLabels.empty() || unshownSources > 0 || damagedFraming > 0;
    }
};

} // namespace corvanta

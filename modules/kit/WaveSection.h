#pragma once
#include "ProbeSection.h"
#include "SectionLosses.h"

#include <cstdint>
#include <vector>

struct SharedMemControlHandle;
struct ValueChangeStore;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

namespace corvanta {

// The capture block of a device's section of a document, the same in every module's section: the
// store's time records written value by value, so a document shows the last capture again
// without the instrument.
//
//     "#Wave" LF, int64 TimeCount, "#WaveT" LF, TimeBase as "%f" text and a zero byte, "{" LF,
//     per time record: int64 time, its changes as int32 source id and level byte with ';' between
//     two changes, then ','; the end entry (the time after the last record) as int64; a zero
//     byte; "}" LF.
//
// The block is binary between its "{" and its zero byte: no reader may scan it as lines.

// What reading a capture block met.
struct WaveSectionReport {
    bool cut = false;                   // the capture held more than the store: kept up to what fits
    std::int64_t rejectedValues = 0;    // a time base that is no number, changes no device writes
    bool damaged = false;               // the records are not what the block's layout says: read up to there
    bool cutByDamage = false;           // a time ran backwards and the records after it did not go on in
                                        // order: the capture ends with the last record before it
    std::int64_t cutAfter = 0;          // with cutByDamage: the time of that last record kept
    std::int64_t lostRecords = 0;       // with cutByDamage: the records taken out from there on
    std::int64_t disorderedRecords = 0; // checked sources: records whose changes are out of ascending
                                        // source order or repeat a source
    // Records taken out alone because their time cannot be (out of order with the records around
    // them, or past the capture's end), and the time of the record kept before the first of them.
    std::int64_t droppedRecords = 0;
    std::int64_t droppedAfter = 0;
    // Pairs of neighbouring records out of order with each other, either of which may have moved,
    // where neither the capture's grid nor its pace told which: both of each pair were taken out
    // (no damaged time kept in place of a healthy one). The time of the record kept before the
    // first pair.
    std::int64_t untoldPairs = 0;
    std::int64_t untoldPairsAfter = 0;
    // The first record's time could not be (out of order, past the end, or further before the end
    // than any instrument captures): the record was taken out, and the capture starts at
    // firstKept. Its changes are whole, so with firstLevelsKept they went to the first record kept
    // (for every source that record does not change itself): every signal keeps its starting level.
    bool firstRecordDropped = false;
    bool firstLevelsKept = false;
    std::int64_t firstKept = 0;
    // With firstRecordDropped: the first two records were out of order and nothing told which of
    // them moved: both were taken out, and their levels (the second's over the first's) went to
    // the first record kept.
    bool firstTwoDropped = false;
    // The end entry was damaged (records in order after it, or further after them than any
    // instrument captures, or off the capture's grid where the last record is on it): the capture
    // ends one step of its time base (one time unit without one) after its last record kept, at
    // endAt.
    bool endDamaged = false;
    std::int64_t endAt = 0;
    // With endDamaged: the last record lay past the end entry, and nothing told which of the two
    // was damaged: both were taken out.
    bool lastDroppedWithEnd = false;
    // The count of "#Wave" does not match the records of the block (too small or too large): every
    // record was read all the same, recordsInBlock of them.
    bool countDamaged = false;
    std::int64_t recordsInBlock = 0;
    // Separators between changes that were damaged (neither ';' nor ',', or turned into the other
    // one), each read as the one that alone fits the bytes after it: no record was lost to them.
    std::int64_t repairedSeparators = 0;
    // Lines of the block's frame that were damaged and read past by their layout: of its head (the
    // "#WaveT" line, the zero byte after the time base, the "{" line) and of its end mark (the zero
    // byte after the end entry, the "}" line).
    std::int64_t damagedFraming = 0;
    bool reached = false; // the block was read (its count and on)
    // The entries read as records (those the count gives, or more or fewer when it was damaged),
    // and the records kept of them: what the lines that say nothing was lost compare.
    std::int64_t recordsRead = 0;
    std::int64_t recordsKept = 0;
    // The block ended early (damaged, or the file ended): the records kept end at readUpTo, and
    // unreadRecords of those the count promised were not read. A count that cannot be right (fewer
    // records than were read, more than any store holds or than the bytes left could hold) tells
    // nothing of what was lost: countDamaged is set instead, and unreadRecords is 0.
    bool incomplete = false;
    std::int64_t readUpTo = 0;
    std::int64_t unreadRecords = 0;
};

// How a capture block is checked beyond its layout.
struct WaveSectionChecks {
    // An instrument's capture, whose converters write each record's changes signal by signal: the
    // records whose sources are out of ascending order or repeated are counted in
    // report.disorderedRecords (kept as read). A file device's recording keeps the order of its
    // file, so it is not checked.
    bool sourceOrder = false;
    // An instrument that captures into its memory: no capture spans more than
    // MaxCaptureSpanSteps of its own sample step ("#WaveT"), so a first record further than that
    // before the end entry (before the last record kept, when the block was cut) is damaged. Not
    // for the generator, whose readings carry the times they were read, nor for a file device.
    bool boundedSpan = false;
    // An instrument that samples on its time base ("#WaveT", a whole number of store units): its
    // records, and the end entry after them, lie on whole steps from the first record. An end
    // entry off those steps while every record kept lies on them is damaged. Not for the
    // generator, whose readings are stamped when read, nor for a file device, which has no step.
    bool onSampleSteps = false;
    // A file device's recording: its file holds no time before 0, so a first record before 0
    // while the second is at or after 0 is damaged.
    bool noTimeBeforeZero = false;
    // The sources the device can have changes of, 0 up to this (deviceSources): a change of any
    // other is damaged.
    std::int32_t sources = MaxSectionLabels;
};

// The longest capture any instrument takes, in sample steps: the widest layout (four times the
// 400 MHz sample step) at the largest memory.
inline constexpr std::int64_t MaxCaptureSpanSteps = 4LL * 2097152;

// Adds what the capture block's damage cost to the losses of its section.
void addCaptureLosses(SectionLosses& losses, const WaveSectionReport& report);

// Writes the block from the store (an empty capture for null). False when the writer failed.
bool WriteWaveSection(io::ByteWriter& file, const ValueChangeStore* store);

// Reads the block from the file's position, just after the count of "#Wave" (given), up to and
// with its closing line, into the block's store: the store is emptied first and ends at the
// block's end entry. Every record that fits is kept; what does not fit is read over and the
// capture marked cut.
//
// A change whose level no device writes or whose source the device cannot have (checks.sources)
// is taken out and counted in report.rejectedValues.
//
// A record whose time cannot be is taken out alone when the records around it are in order with
// each other: one past the end entry, one out of order with the record kept before it or with the
// one after it (whichever way its time moved; for the first record, when the second and third are
// in order). When its neighbours are out of order too, the order itself is lost: the record and
// every one after it are taken out, and the capture is cut: it ends with the last record kept, and
// the report tells that record's time and how many records were lost.
//
// Two neighbouring records out of order with each other while each fits the records around them
// (the first two, two inner ones, or the last record alone past the end entry with the end entry)
// may be either one damaged. With checks.boundedSpan the one further before the end than
// MaxCaptureSpanSteps steps is it; else the capture's grid decides: the greatest common divisor of the gaps
// between up to eight records in order on each side, the two left out; of the two, the one off it
// while the other is on it was damaged (a flipped bit moves a time by a power of two, off any grid
// with an odd factor). Where the grid cannot tell, the pace decides only when keeping one leaves
// the gaps around it exactly even and keeping the other does not. Else both go, and the report
// tells so (untoldPairs, firstTwoDropped, lastDroppedWithEnd): no damaged time is kept in place of
// a healthy one. A damaged end entry, or one gone with the last record, makes the capture end one
// step after its last record kept. With checks.boundedSpan a
// first record further before the end entry than MaxCaptureSpanSteps steps of the block's time
// base, while the second is not, is taken out alone (no check when the time base is 0 or no number);
// when the block was cut, the last record kept stands in for the end entry. With
// checks.noTimeBeforeZero a first record before 0 while the second is at or after 0 is taken out
// alone.
// A first record taken out leaves its changes (every signal's starting level) to the first record
// kept, for each source that record does not change itself. With checks.sourceOrder, a change of it
// that alone breaks the record's ascending order (where no other change could be the one damaged)
// names a damaged source: it is skipped and counted in report.rejectedValues.
//
// A record lying before the last two records kept while the record after it does not moved back
// alone: the record before it is judged against the records after it, so that one moved forward
// just before it is still told (each costs its own record), and a healthy one is not taken out for
// it.
//
// Two or more neighbouring records moved together past their neighbours (those after the first
// record back before it, or an inner run moved forward past the records after it, or those records
// back before it) are judged the same way as runs: the span and the grid of the records kept around
// them decide first (a time off the grid is never kept in place of one on it); the order (the
// shorter run goes, the first record alone) only where neither can tell.
//
// With checks.onSampleSteps an end entry off the whole steps of the time base from the first record
// kept, while every record kept lies on them, is damaged: the capture ends one step after its last
// record (report.endDamaged).
//
// The end entry is the damage, not the records, when two or more records lie after it (the last
// ones of the block, in order with each other and with the record before them), or, with
// checks.boundedSpan, when it lies more than MaxCaptureSpanSteps steps after the first record while
// the last record does not: every record is kept, and the capture ends one step of its time base
// (one store unit without one) after its last record (report.endDamaged).
//
// The count says how many records there are: the entry after that many is the end entry when the
// block's zero byte and its closing line follow it (one of those three bytes damaged, when the
// section's own closing line follows them: read past and told as damaged framing). When they do not, the count is
// damaged and the records are read on, one by one, to the entry that they follow. A record whose changes are not well
// formed (a separator other than ';' or ',') is taken as the end entry when the block's zero byte and closing line
// follow its time, so a count larger than the block still ends at the block's zero byte. Either way the count is
// reported as damaged.
//
// A separator other than ';' or ',' where the block's end does not follow the record's time is a
// damaged byte. It is tried as ';' (a change of one of the device's sources follows, then ';' or
// ',') and as ',' (a time not before that of the record before its own follows, then a
// well-formed change, ',' or the block's end): when exactly one reading fits, it is taken and the
// records are read on (report.repairedSeparators); when neither fits by the labels' sources, both
// readings are judged again by the sources the device can have (checks.sources: a label damaged
// onto another's source, or lost with its list, leaves its changes in the block). When neither fits
// and a change no device writes follows it with ';' or ',' as its own separator, and after that what
// that separator calls for (after ';' a change of a source the device can have, after ',' what ends
// a record as above), the byte was a ';' damaged with the change after it: that change alone is
// skipped (report.rejectedValues) and the records are read on. Else, or when both fit, the block is
// damaged there (below).
// A record without changes (its time directly followed by ',') is told apart from a change whose
// source id begins with the byte of ',' by the device's sources: those of its labels (sortedSources,
// ascending), and, when a signal of the device has no source (damage took its label off it, while
// its changes are still in the block), any source the device can have (checks.sources).
//
// A ';' or ',' may have been turned into the other one. Where reading goes wrong just after a
// separator (a change the store must not keep, or no separator where a change's stands), the
// separator before it is judged: as written, a ';' fits when a change of a source the device can
// have (checks.sources) with a level follows, a ',' when a time not before its record's follows,
// then such a change, ',' or the block's end; the other reading is judged as a damaged byte is.
// When the separator as written does not fit and the other one does, it is read as the other
// (report.repairedSeparators): a ';' read as ',' ends its record there, and a ',' read as ';' takes
// the bytes read as the next record's time back as a change of its own record. Where both fit or
// neither does, the bytes are read as written. An undamaged block always fits its own separators.
//
// The end entry must be followed by the zero byte and the block's closing line. When it is not,
// the records were not what they seem (a byte changed, lost or added): the block is damaged, the
// records read before the damage are kept and reading stops there, since what follows cannot be
// told apart from records; the caller finds the next section by its own means.
//
// The head is read by its layout: up to three damaged fixed bytes (of "#WaveT", the zero byte
// ending the time base and the "{" line) are read past when the time base is a whole "%f" text and
// the block's first entry follows (one alone in any case). A head laid out otherwise is read by
// lines; a block that closes so before its first record, while its count gives records, lost them:
// it is damaged, and the report tells them as not read.
//
// 1 when the block's closing line was read; 0 when the file ended first or the block is damaged
// (report.damaged), what was read staying in the store.
int ReadWaveSection(io::ByteReader& file, SharedMemControlHandle* handle, std::int64_t count,
                    const std::vector<int>& sortedSources, WaveSectionReport& report, WaveSectionChecks checks = {});

} // namespace corvanta

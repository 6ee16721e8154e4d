#pragma once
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
    bool cut = false;                // the capture held more than the store: kept up to what fits
    std::int64_t rejectedValues = 0; // a time base that is no number, a record out of time order or past
                                     // the capture's end, a count of more records than the block holds
    bool damaged = false;            // the records are not what the block's layout says: read up to there
    bool cutByDamage = false;        // a time ran backwards and the records after it did not go on in
                                     // order: the capture ends with the last record before it
    std::int64_t cutAfter = 0;       // with cutByDamage: the time of that last record kept
    std::int64_t lostRecords = 0;    // with cutByDamage: the records taken out from there on
    std::int64_t disorderedRecords = 0; // checked sources: records whose changes are out of ascending
                                        // source order or repeat a source
};

// Writes the block from the store (an empty capture for null). False when the writer failed.
bool WriteWaveSection(io::ByteWriter& file, const ValueChangeStore* store);

// Reads the block from the file's position, just after the count of "#Wave" (given), up to and
// with its closing line, into the block's store: the store is emptied first and ends at the
// block's end entry. Every record that fits is kept; what does not fit is read over and the
// capture marked cut. A record whose time lies past the end entry is taken out and reported alone (a
// time flipped far ahead costs only its record). A record whose time runs backwards is taken out
// alone when the record after it goes on in order from those before it; else it and every record
// after it are taken out, and the capture is cut: it ends with the last record kept, and the report
// tells that record's time and how many records were lost.
// A handle that is null or has no store reads the block over.
//
// The count bounds the records: the entry after that many records is the end entry. A record
// whose changes are not well formed (a separator other than ';' or ',') is taken as the end entry,
// so a count larger than the block still ends at the block's zero byte (the count is reported). A
// record without changes (its time directly followed by ',') is told apart from a change whose
// source id begins with the byte of ',' by the device's sources (sortedSources, ascending).
//
// The end entry must be followed by the zero byte and the block's closing line. When it is not,
// the records were not what they seem (a byte changed, lost or added): the block is damaged, the
// records read before the damage are kept and reading stops there, since what follows cannot be
// told apart from records; the caller finds the next section by its own means.
//
// With checkSourceOrder (an instrument's capture, whose converters write each record's changes
// signal by signal) the records whose sources are out of ascending order or repeated are counted in
// report.disorderedRecords; they are kept as read. A file device's recording keeps the order of
// its file, so it is not checked.
//
// 1 when the block's closing line was read; 0 when the file ended first or the block is damaged
// (report.damaged), what was read staying in the store.
int ReadWaveSection(io::ByteReader& file, SharedMemControlHandle* handle, std::int64_t count,
                    const std::vector<int>& sortedSources, WaveSectionReport& report, bool checkSourceOrder = false);

} // namespace corvanta

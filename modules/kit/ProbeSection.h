#pragma once
#include "SectionLosses.h"

#include <cstdint>
#include <functional>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

namespace corvanta {

// The label block of a device's section of a document, the same in every module's section:
// "#PROBE" LF, int32 count, "{" LF, per label "{" LF, its tag lines each followed by the value,
// "}" LF; then "}" LF.
//
// Label tags in writing order: "#INX" "#CEN" "#TYP" "#CLS" "#ICLSI" "#IMGI" (int32), "#NAM" (text
// and a zero byte), "#SNAM" (int32, only in the sections that carry it), "#SRC" (int32), "#HHT0"
// "#HHT1" (row height and the row's second value, int32 each), "#IBS" "#ICD" "#FWBT" "#WBT",
// "#WBS" (the list position of the parent bus, -1 for none), "#SEL" "#FIL" "#TXT", the six pen
// widths "#HPI" "#LPI" "#BPI" "#NPI" "#ZPI" "#UPI" (int32), the six pen colours "#HCO" "#LCO"
// "#BCO" "#NCO" "#ZCO" "#UCO" and "#TCO" "#BKCO" "#SCO" "#BFCO" (four bytes each).

// What reading a label block met.
struct ProbeSectionReport {
    std::int64_t rejectedValues = 0; // fields that failed their range check (left at the default)
    std::int64_t skippedLabels = 0;  // labels beyond what a device carries (MaxSectionLabels)
    // The count of "#PROBE" does not match the label blocks of the list (too small or too large):
    // labelsInBlock labels were read. Without lossUnknown the list closed at its own line with no tag
    // read over, so every label of it was read; with it (the count too large for what was read,
    // where the list ended early or tags were read over) how many were lost cannot be told.
    bool countDamaged = false;
    std::int64_t labelsInBlock = 0;
    bool lossUnknown = false;
    // Fewer labels were read than the count says, where the list ended before its closing line
    // (damage no label's tag follows, or the file's end) or tags were read over: so many were not
    // read.
    std::int64_t unreadLabels = 0;
    std::vector<DamagedLabel> damagedLabels; // in list order
    // A file device's signals share a source: one source more was allowed for them, which its
    // capture confirms or refutes (checkSourcesAgainstCapture).
    bool sourcesShared = false;
};

// The most labels a device takes from a document: as many as any module makes.
inline constexpr std::int32_t MaxSectionLabels = 131072;

// Writes the block of the labels, with "#SNAM" after each name when withSketchName is set.
// False when the writer failed.
bool WriteProbeSection(io::ByteWriter& file, const std::vector<SignalLabel*>& labels, bool withSketchName);

// Reads the block from the file's position, just after the count of "#PROBE" (given), up to and
// with its closing line, replacing the block's labels: every label of the device is freed first;
// each label read starts from the module's defaults (setDefaults) and belongs to the device read
// into, whatever "#INX" says. Fields that pick a table entry (kind, class, value-text mode,
// picture) and the row heights (0..MaxRowHeight) are range-checked; a value that fails keeps the
// default and is reported. A pen width outside 0..MaxPenWidth keeps the default and is reported
// with the label (report.damagedLabels); so is a signal whose source is none its device writes
// (by the block's DeviceTypeCode: an instrument's channels and bits, a file device's bits, see
// deviceSources), which is taken off it (source -1) as when its "#SRC" tag is lost. A signal that
// closes without a source (its "#SRC" lost to any damage) is always reported so.
//
// Every writer writes the count of the labels that follow it: the list is read up to its own "}",
// and what is told comes from the labels kept against that count. A list that closes at its "}"
// with no tag read over holds every label: a count that does not match them is reported as damaged
// (the labels are kept; only those beyond MaxSectionLabels are read over, report.skippedLabels).
// Otherwise (the list ended before its "}", or tags were read over) fewer labels than its count
// are reported as not read, and more as a damaged count with what was lost not known.
//
// A name ends at its zero byte. One that ends at a line end instead, with the tag that follows a
// name ("#SNAM", else "#SRC") just before it, had its zero byte damaged: the name ends before that
// tag and the damaged byte, the tag's value is read as usual, and the label is reported
// (DamagedLabel::NameEnd).
//
// A line inside a label that is none of its tags is a damaged tag: its value is lost and counted
// once. Where the label's lines stood whole up to it, the layout says which tag it was and how many
// bytes its value takes (each tag line keeps its length, each value its size): the value is passed
// over, and so is each tag after it whose line is damaged too (each a value lost), up to the first
// tag line or closing line that stands whole at its place, whatever the value's bytes read as ("}"
// and a line end among them never close the label). Otherwise reading picks up again at the tag
// (or the label's "}", where no tag of the label follows it) that ends the line its value's bytes
// run into; a tag met twice in one label is counted and its second value read over. A label
// begins with its owner ("#INX") and ends with its last tag ("#BFCO"): the owner's tag in a label
// begun, or a tag met again in a label that has met its last tag (before the tag read last), begins
// the next label, its lost closing and opening lines counted once as a value. A damaged line between
// labels is a label's damaged opening when a label's tag (a line that is one
// or ends with one) follows within one label's bytes: the label is read from there; else the list
// lost its closing line and what follows is left to the section's reader. A label
// whose bus link ("#WBS"), source ("#SRC") or name ("#NAM") was lost so is reported with what it
// lost instead (no value is guessed: no bus, no source, no name). The parent position of each label
// kept ("#WBS") is appended to parentPositions, for resolveParentPositions once the list is
// complete.
//
// The bus flags ("#IBS", "#ICD") are decided by the list's bus links once it is read: a label is a
// bus when it links to itself and others link to it, or when it is flagged so and links to itself or
// others link to it, or links to none and has no source (every bus is made without one); a member
// when it is no bus and links to a bus other than itself. A flag read that disagrees (0 and 1 are
// the only values) was damaged: it is taken from the links and counted as a value skipped.
//
// A member's link is checked against its place among its bus's bits ("#FWBT", each place held once
// in a bus): members of one bus on one place, where another bus has that place free, are told apart
// by their neighbours in the list (a bus's bits stand together, in the order of their places), and
// the one linked there by damage is taken back into the bus that has its place free (a value
// skipped); those left on the place are judged again; where they cannot be told apart, they leave
// the bus, told. A member (by its flag) whose link names no bus or was lost is taken into the one
// bus that has its place free (or the one of several whose bits neighbour it on the places next to
// its own), else it leaves its bus, told. A bus whose own link was lost links to itself where its
// members link to it. Each member is settled by its own bus, place and neighbours: the check is
// linear in the labels, however many are damaged.
//
// A file device's signals name its sources (deviceSources): one past those named is allowed while
// signals share a source (one of them may be a signal whose own was damaged into the other's), and
// checkSourcesAgainstCapture tells, once the capture is read, whether it was one.
//
// The caller holds the block's Free mutex when the list may be read meanwhile. 1 when the block's
// closing line was read; 0 when the file ended or a value could not be read (the labels completed
// so far stay).
int ReadProbeSection(io::ByteReader& file, SharedMemControlHandle* handle, std::int32_t count,
                     const std::function<void(SignalLabel*)>& setDefaults, std::vector<std::int32_t>& parentPositions,
                     ProbeSectionReport& report);

// Turns the parent positions read with the labels into parent labels: -1 gives none; any other
// position must name a bus of the list, else the label gets none and the value is reported. A bus
// names itself (or none, when it has no members): a bus that names another label gets itself, and
// the value is reported. A label is a bus's bit (IsBusMember) exactly when its parent is another label.
// Empties parentPositions.
void resolveParentPositions(SharedMemControlHandle* handle, std::vector<std::int32_t>& parentPositions,
                            ProbeSectionReport& report);

// Adds what the label block's damage cost to the losses of its section.
void addLabelLosses(SectionLosses& losses, const ProbeSectionReport& report);

// The source ids of the block's labels, ascending (what ReadWaveSection tells changes by).
std::vector<int> labelSources(const SharedMemControlHandle* handle);

// The sources a device can have changes of, 0 up to this: an instrument's channels and bits, as its
// converters number them; a file device's recording has one source for each bit of its signals
// (a bus's label has none of its own, and two signals on one identifier code share one), so the
// count of the distinct sources its labels name (a label flagged as a bus that has a source counts
// it). A signal without a source (taken off it) had one of its own: it counts as one, before and
// after it is taken off alike. One more where signals share a source: one of them may be a signal
// whose own source was damaged into the other's (a file's sources have no gap), which the capture
// confirms or refutes (checkSourcesAgainstCapture). MaxSectionLabels for null or a type without
// sources of its own.
std::int32_t deviceSources(const SharedMemControlHandle* handle);

// A file device's labels against its capture, once that is read whole (losses holding what its label
// list cost, addLabelLosses): a signal that names the one
// source allowed past those named (deviceSources) when no change is of it was damaged onto it: it is
// taken off its source and told (losses.damagedLabels). The sources whose changes no signal shows,
// beyond those that signals taken off their sources had, are counted in losses.unshownSources: a
// signal's source was damaged into another's (the changes are kept). Nothing for other types.
void checkSourcesAgainstCapture(SharedMemControlHandle* handle, SectionLosses& losses);

} // namespace corvanta

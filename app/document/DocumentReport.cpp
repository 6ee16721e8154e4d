/*
 * Builds the message shown to the user from a DocumentReport, with every text fetched by id
 * through the caller's loadString function. describeDocumentReport joins lines with newlines. For
 * a failed result it writes a fixed set of lines and returns. For a finished one it writes only
 * when hasWarnings() holds: a heading, then each device's lines in list order, then the report's
 * totals and notices. The helpers put names, counts and times into the texts' marks. counting
 * picks the singular form, and namedForReport supplies a name for a device whose name was lost.
 */
#include "document/DocumentReport.h"

#include "store/DeviceCodes.h"

#include <charconv>

namespace corvanta {

namespace {

// The text with its first "%s" (or "%d") replaced.
std::string fill(std::string text, const std::string& value) {
    // Only one mark is filled. The first "%s" wins, and "%d" is used only when the text has no
    // "%s". For example, "%s: %d" with "A" gives "A: %d".
    for (const char* mark : {"%s", "%d"})
        if (const auto at = text.find(mark); at != std::string::npos)
            return text.replace(at, 2, value);
    return text;
}

std::string number(std::int64_t v) {
    // Twenty-four bytes hold any int64 in decimal, sign included. to_chars writes no terminator,
    // so the string ends at r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A text with a device's name, a number and a time: the numbers first, so a name holding "%d"
// stays as it is.
std::string fillNameAndNumber(const std::string& text, const std::string& name, std::int64_t n, std::int64_t time = 0) {
    // Example: "%s lost %d at %t" with name "X", n 3 and time 50 gives "X lost 3 at 50". The name
    // goes in last, so any marks it holds are never scanned.
    std::string out = text;
    if (const auto at = out.find("%d"); at != std::string::npos)
        out.replace(at, 2, number(n));
    if (const auto at = out.find("%t"); at != std::string::npos)
        out.replace(at, 2, number(time));
    return fill(out, name);
}

// The text with each of its marks replaced in one pass, so a value holding a mark stays as it is:
// %s the device's name, %n the signal's, %d a number, %t a time.
std::string expand(const std::string& text, const std::string& device, std::int64_t n, std::int64_t time = 0,
                   const std::string& signal = {}) {
    // A '%' at the end, or one followed by any other character, is copied as it is. For example,
    // "%s: %d" with device "A%d" and n 2 gives "A%d: 2", because inserted values are not scanned
    // again.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            const char mark = text[i + 1];
            if (mark == 's' || mark == 'n' || mark == 'd' || mark == 't') {
                out += mark == 's' ? device : mark == 'n' ? signal : number(mark == 'd' ? n : time);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text that counts n things, in its form for one when n is 1.
std::string counting(const std::function<std::string(unsigned)>& text, unsigned id, std::int64_t n) {
    // Only n equal to 1 takes the singular form, so 0 uses the plural. For example,
    // DeviceRecordsDropped 20736 with n 1 asks for 20836.
    return text(n == 1 ? id + docids::OneOffset : id);
}

// The device as the report names it: by its name, or, where its name was lost, by its kind and its
// place in the device list (counted from 1).
DeviceLoadOutcome namedForReport(const DeviceLoadOutcome& device, std::size_t place,
                                 const std::function<std::string(unsigned)>& text) {
    DeviceLoadOutcome named = device;
    // A name is made only when the name was lost and is also empty. A type outside
    // DEVICE_TYPE_MSO..DEVICE_TYPE_FG takes the DeviceKindUnknown text itself. The place is
    // counted from 1, so list index 2 is shown as 3.
    if (device.nameLost && device.name.empty()) {
        const bool known = device.type >= DEVICE_TYPE_MSO && device.type <= DEVICE_TYPE_FG;
        const unsigned kind = docids::DeviceKindUnknown + (known ? static_cast<unsigned>(device.type) : 0u);
        named.name = expand(text(docids::DeviceInListPlace), text(kind), static_cast<std::int64_t>(place) + 1);
    }
    return named;
}

} // namespace

bool DocumentReport::hasWarnings() const {
    // The report-level counts, a truncated device list or any notice is enough. Otherwise a single
    // device with problems decides.
    if (rejectedValues > 0 || skippedRecords > 0 || devices.truncated || !deviceNotices.empty())
        return true;
    for (const DeviceLoadOutcome& d : devices.devices)
        if (d.hasProblems())
            return true;
    return false;
}

std::string describeDocumentReport(const DocumentReport& r, const std::function<std::string(unsigned)>& text) {
    std::string out;
    // The newline goes before each line after the first, so the message has no leading or trailing
    // newline.
    auto line = [&](const std::string& s) {
        if (!out.empty())
            out += '\n';
        out += s;
    };
    // Each failure writes its lines and returns at once; device outcomes are never reported for a
    // failure. Done falls through to the warnings.
    switch (r.result) {
    case DocumentReport::Result::CannotOpen:
        line(text(docids::OpenFailed) + r.path);
        line(text(docids::CannotOpen) + r.systemError);
        return out;
    case DocumentReport::Result::NotProject:
        line(text(docids::OpenFailed) + r.path);
        line(text(docids::NotProject));
        line(text(docids::NothingChanged));
        return out;
    case DocumentReport::Result::Damaged:
        line(text(docids::OpenFailed) + r.path);
        // The block's name id is BlockDisplay plus the Block's index. For example, DeviceSet,
        // index 5, asks for 20715.
        line(fill(text(docids::Damaged), text(docids::BlockDisplay + static_cast<unsigned>(r.damagedBlock))));
        line(text(docids::NothingChanged));
        return out;
    case DocumentReport::Result::WriteFailed:
        line(text(docids::SaveFailed) + r.path);
        if (!r.unsavedDevice.empty())
            line(fill(text(docids::DeviceNotSaved), r.unsavedDevice));
        if (!r.systemError.empty())
            line(r.systemError);
        // When a file was already there it is said to be kept; otherwise no file was written.
        line(text(r.replacing ? docids::FileKept : docids::NoFileWritten));
        return out;
    case DocumentReport::Result::Done:
        break;
    }
    // A Done report without warnings yields an empty string, since no line has been added yet.
    if (!r.hasWarnings())
        return out;
    line(text(docids::OpenedWithProblems) + r.path);
    for (std::size_t place = 0; place < r.devices.devices.size(); ++place) {
        // The copy carries the substitute name, so every line for this device names it the same
        // way.
        const DeviceLoadOutcome d = namedForReport(r.devices.devices[place], place, text);
        // An id of 0, for Loaded, means no status line from the final branch below. The loss lines
        // that follow still apply.
        unsigned id = 0;
        switch (d.status) {
        case DeviceLoadOutcome::Loaded:
            break;
        case DeviceLoadOutcome::Damaged:
            id = docids::DeviceDamaged;
            break;
        case DeviceLoadOutcome::OtherType:
            id = docids::DeviceOtherType;
            break;
        case DeviceLoadOutcome::Partial:
            id = docids::DevicePartial;
            break;
        case DeviceLoadOutcome::NotCreated:
            id = docids::DeviceNotCreated;
            break;
        case DeviceLoadOutcome::Missing:
            id = docids::DeviceMissing;
            break;
        case DeviceLoadOutcome::NothingRead:
            id = docids::DeviceNothingRead;
            break;
        case DeviceLoadOutcome::Empty:
            id = docids::DeviceEmpty;
            break;
        }
        const SectionLosses& losses = d.losses;
        // The capture-loss texts exist only for damaged and partial devices. Other statuses fall
        // to their plain line.
        const bool captureEnded = id == docids::DeviceDamaged || id == docids::DevicePartial;
        // The branches run from most to least specific, so each device gets at most one status
        // line. This first case means the capture broke before any record was kept, dropped or
        // paired.
        if (losses.captureIncomplete && captureEnded && losses.captureRecordsKept == 0 && losses.droppedRecords == 0 &&
            losses.untoldPairs == 0 && !losses.firstRecordDropped) {
            // No record was read: the damage (or the file's end) came before the first.
            const bool damaged = id == docids::DeviceDamaged;
            if (losses.captureCountDamaged)
                line("- " + fill(text(damaged ? docids::DeviceDamagedAtCaptureStartCountDamaged
                                              : docids::DevicePartialAtCaptureStartCountDamaged),
                                 d.name));
            else
                line("- " + expand(counting(text,
                                            damaged ? docids::DeviceDamagedAtCaptureStart
                                                    : docids::DevicePartialAtCaptureStart,
                                            losses.unreadRecords),
                                   d.name, losses.unreadRecords));
        } else if (losses.captureIncomplete && losses.captureCountDamaged &&
                   (id == docids::DeviceDamaged || id == docids::DevicePartial)) {
            // The records after the last one kept were lost, and no count tells how many.
            line("- " + expand(text(id == docids::DeviceDamaged ? docids::DeviceDamagedAfterCountDamaged
                                                                : docids::DevicePartialAfterCountDamaged),
                               d.name, 0, losses.readUpTo));
        } else if (losses.captureIncomplete && (id == docids::DeviceDamaged || id == docids::DevicePartial)) {
            // What the damage cost: the records after the last one kept.
            const unsigned after =
                id == docids::DeviceDamaged ? docids::DeviceDamagedAfter : docids::DevicePartialAfter;
            // Example: 4 unread records, with the last record kept at 1200, fill %d with 4 and %t
            // with 1200, using the plural form.
            line("- " +
                 expand(counting(text, after, losses.unreadRecords), d.name, losses.unreadRecords, losses.readUpTo));
        } else if (!losses.captureReached && (id == docids::DeviceDamaged || id == docids::DevicePartial)) {
            // The section ended before its capture: all of it was lost.
            line("- " + fill(text(id == docids::DeviceDamaged ? docids::DeviceDamagedBeforeCapture
                                                              : docids::DevicePartialBeforeCapture),
                             d.name));
        } else if (id != 0) {
            // The plain status text, with only the device's name put in.
            line("- " + fill(text(id), d.name));
        }
        if (d.nameLost)
            line("- " + fill(text(docids::DeviceNameLost), d.name));
        if (d.typeTaken)
            line("- " + fill(text(docids::DeviceTypeTaken), d.name));
        if (d.identityLost)
            line("- " + fill(text(docids::DeviceIdentityLost), d.name));
        if (d.idsTaken)
            line("- " + fill(text(docids::DeviceIdsTaken), d.name));
        // Zero counts write nothing, and a count of one takes the singular text.
        auto counted = [&](unsigned id, std::int64_t n, std::int64_t time = 0) {
            if (n > 0)
                line("- " + fillNameAndNumber(counting(text, id, n), d.name, n, time));
        };
        counted(docids::DeviceLabelsSkipped, d.skippedLabels);
        counted(docids::DeviceSharedSources, d.sharedSources);
        counted(docids::DeviceRejected, d.rejectedValues);
        counted(docids::DeviceRecordsDisordered, d.disorderedRecords);
        // This uses %d for the records lost and %t for the time after which the capture was cut.
        if (d.cutByDamage)
            line("- " + fillNameAndNumber(counting(text, docids::DeviceCaptureCutAt, d.lostRecords), d.name,
                                          d.lostRecords, d.cutAfter));
        if (d.captureCut)
            line("- " + fill(text(docids::DeviceCut), d.name));
        if (losses.firstRecordDropped)
            line("- " + expand(text(losses.firstTwoDropped   ? docids::DeviceFirstTwoRecordsDropped
                                    : losses.firstLevelsKept ? docids::DeviceFirstRecordLevelsKept
                                                             : docids::DeviceFirstRecordDropped),
                               d.name, 1, losses.firstKept));
        if (losses.droppedRecords > 0)
            line("- " + expand(counting(text, docids::DeviceRecordsDropped, losses.droppedRecords), d.name,
                               losses.droppedRecords, losses.droppedAfter));
        if (losses.untoldPairs > 0)
            line("- " + expand(counting(text, docids::DeviceRecordPairsDropped, losses.untoldPairs), d.name,
                               losses.untoldPairs, losses.untoldPairsAfter));
        // "Every record was kept" and "none was lost" only where the records kept are those the
        // block held.
        const bool everyRecordKept = losses.captureRecordsKept == losses.captureRecordsRead;
        if (losses.captureEndDamaged)
            line("- " + expand(text(losses.lastDroppedWithEnd ? docids::DeviceLastRecordAndEndDropped
                                    : everyRecordKept         ? docids::DeviceCaptureEndDamaged
                                                              : docids::DeviceCaptureEndDamagedOnly),
                               d.name, 0, losses.captureEndAt));
        // An incomplete capture with a damaged count was already told in the status branch above,
        // so it is skipped here. The full text needs every record read kept and that number equal
        // to the block's count.
        if (losses.captureCountDamaged && !losses.captureIncomplete)
            line("- " + expand(counting(text,
                                        everyRecordKept && losses.captureRecordsKept == losses.recordsInBlock
                                            ? docids::DeviceCaptureCount
                                            : docids::DeviceCaptureCountOnly,
                                        losses.recordsInBlock),
                               d.name, losses.recordsInBlock));
        // The singular text is chosen by comparing with 1 directly, not through counting's offset.
        if (losses.damagedFraming > 0)
            line("- " + expand(text(losses.damagedFraming == 1 ? docids::DeviceFramingDamagedOne
                                                               : docids::DeviceFramingDamaged),
                               d.name, losses.damagedFraming));
        // Told as having cost no change: the capture's other losses are told by their own lines.
        if (losses.repairedSeparators > 0 && !losses.captureChangesLost)
            line("- " + expand(text(losses.repairedSeparators == 1 ? docids::DeviceSeparatorRepairedOne
                                                                   : docids::DeviceSeparatorsRepaired),
                               d.name, losses.repairedSeparators));
        // When the loss cannot be told, the text gives the signals read instead of a plain count.
        if (losses.labelCountDamaged)
            line("- " + expand(counting(text,
                                        losses.labelLossUnknown ? docids::DeviceLabelCountLossUnknown
                                                                : docids::DeviceLabelCount,
                                        losses.labelsInBlock),
                               d.name, losses.labelsInBlock));
        if (losses.unreadLabels > 0)
            line("- " + expand(counting(text, docids::DeviceLabelsUnread, losses.unreadLabels), d.name,
                               losses.unreadLabels));
        if (losses.unshownSources > 0)
            line("- " + expand(counting(text, docids::DeviceSourcesUnshown, losses.unshownSources), d.name,
                               losses.unshownSources));
        // Each damaged label adds one line. The source fills %d and the signal's name fills %n, so
        // every label text can use either.
        for (const DamagedLabel& label : losses.damagedLabels) {
            // A signal is named by its name, or by its source when it has none.
            const std::string signal =
                label.name.empty() ? expand(text(docids::SignalOnSource), {}, label.source) : label.name;
            // Any loss not listed here is reported as a lost name.
            const unsigned id = label.loss == DamagedLabel::PenWidth    ? docids::LabelPenWidth
                                : label.loss == DamagedLabel::OutOfBus  ? docids::LabelOutOfBus
                                : label.loss == DamagedLabel::OffSource ? docids::LabelOffSource
                                : label.loss == DamagedLabel::NameEnd   ? docids::LabelNameEnd
                                                                        : docids::LabelNameLost;
            line("- " + expand(text(id), d.name, label.source, 0, signal));
        }
    }
    // Both totals are told as one number. fill puts it into the text's "%d" only when the text has
    // no "%s".
    if (const std::int64_t values = r.rejectedValues + r.skippedRecords; values > 0)
        line("- " + fill(counting(text, docids::ValuesRejected, values), number(values)));
    // Notices are shown exactly as the devices gave them, after every device's lines.
    for (const std::string& notice : r.deviceNotices)
        line("- " + notice);
    return out;
}

} // namespace corvanta

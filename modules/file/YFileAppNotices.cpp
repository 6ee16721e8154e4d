/*
 * Builds the texts that tell the user what an import or a document section reading ran into.
 * importNotice turns a VcdReport into lines: at most one for why reading stopped, then one for
 * each counter or flag that is set. sectionNotice does the same for a FileSectionReport. Each line
 * is a string loaded by id from the current language bundle, with its "%s" marks filled by format.
 * Lines are joined by addLine, and the result is empty when nothing needs telling.
 */
#include "YFileApp.h"

#include "VcdParser.h"

#include "resources/Resources.h"

#include <charconv>

using corvanta::VcdReport;

namespace {

// String ids of the file device's language bundle.
enum : unsigned int {
    IDS_VCD_CUT = 2001,
    IDS_VCD_TIME_BACKWARDS = 2002,
    IDS_VCD_TIME_TOO_LARGE = 2003,
    IDS_VCD_READ_ERROR = 2004,
    IDS_VCD_OPEN_SECTION = 2005,
    IDS_VCD_NO_SIGNALS = 2006,
    IDS_VCD_BAD_TIMESCALE = 2007,
    IDS_VCD_SKIPPED_VARIABLES = 2008,
    IDS_VCD_UNDECLARED = 2009,
    IDS_VCD_REALS = 2010,
    IDS_VCD_MALFORMED = 2011,
    IDS_VCD_MERGED = 2012,
    IDS_SECTION_FOREIGN = 2021,
    IDS_SECTION_TRUNCATED = 2022,
    IDS_VCD_LABELS_USED_UP = 2066,
};

// The string comes from whichever bundle the resources layer holds as current, so the language
// follows the caller's setup.
std::string text(unsigned int id) {
    return corvanta::resources::loadString(id);
}

std::string number(std::int64_t v) {
    // 24 bytes hold any int64 in decimal, the longest being 20 characters with its minus sign.
    // to_chars writes no terminating zero, so the string is cut at r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Replaces each "%s" of a bundle text in turn by the arguments.
std::string format(std::string text, std::initializer_list<std::string> args) {
    std::size_t from = 0;
    for (const std::string& a : args) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, a);
        // The search resumes after the inserted argument, so a "%s" inside an argument is left
        // alone: "a %s b %s" with {"%s", "x"} gives "a %s b x". Surplus arguments are dropped, and
        // surplus marks stay in the text.
        from = at + a.size();
    }
    return text;
}

void addLine(std::string& out, const std::string& line) {
    // The newline goes only between lines, so the result has no leading or trailing newline.
    if (!out.empty())
        out += '\n';
    out += line;
}

} // namespace

std::string CYFileApp::importNotice(const VcdReport& r) {
    std::string out;
    // EndOfFile is the normal end and adds no line; each other stop adds exactly one.
    switch (r.stop) {
    case VcdReport::Stop::StoreFull:
        addLine(out, format(text(IDS_VCD_CUT), {number(r.endTime)}));
        break;
    case VcdReport::Stop::TimeBackwards:
        addLine(out, format(text(IDS_VCD_TIME_BACKWARDS), {number(r.stopLine)}));
        break;
    case VcdReport::Stop::TimeOutOfRange:
        addLine(out, format(text(IDS_VCD_TIME_TOO_LARGE), {number(r.stopLine)}));
        break;
    case VcdReport::Stop::ReadError:
        addLine(out, text(IDS_VCD_READ_ERROR));
        break;
    case VcdReport::Stop::EndOfFile:
        break;
    }
    if (!r.openSection.empty())
        addLine(out, format(text(IDS_VCD_OPEN_SECTION), {r.openSection}));
    // After a read error the no-signals line is left out; only the read error line is given.
    if (r.signals == 0 && r.stop != VcdReport::Stop::ReadError)
        addLine(out, text(IDS_VCD_NO_SIGNALS));
    if (r.timescaleInvalid)
        addLine(out, format(text(IDS_VCD_BAD_TIMESCALE), {number(r.timescaleNumber), r.timescaleUnit}));
    if (r.leftOutVariables > 0)
        addLine(out, format(text(IDS_VCD_LABELS_USED_UP),
                            {number(corvanta::VcdParserBase::MaxLabels), r.firstLeftOut, number(r.leftOutVariables)}));
    if (r.skippedVariables > 0)
        addLine(out, format(text(IDS_VCD_SKIPPED_VARIABLES), {number(r.skippedVariables)}));
    if (r.undeclaredValues > 0)
        addLine(out, format(text(IDS_VCD_UNDECLARED), {number(r.undeclaredValues)}));
    if (r.realValues > 0)
        addLine(out, format(text(IDS_VCD_REALS), {number(r.realValues)}));
    if (r.malformedValues > 0)
        addLine(out, format(text(IDS_VCD_MALFORMED), {number(r.malformedValues)}));
    if (r.mergedTimes > 0)
        addLine(out, format(text(IDS_VCD_MERGED), {number(r.mergedTimes)}));
    return out;
}

std::string CYFileApp::sectionNotice(const FileSectionReport& r) {
    std::string out;
    // Both lines may appear together.
    if (r.foreignSection)
        addLine(out, text(IDS_SECTION_FOREIGN));
    if (r.truncated)
        addLine(out, text(IDS_SECTION_TRUNCATED));
    return out;
}

#include "YFileApp.h"

#include <charconv>

using corvanta::VcdReport;

namespace {

std::string number(std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Replaces each "%s" in turn by the arguments.
std::string format(std::string text, std::initializer_list<std::string> args)
{
    std::size_t from = 0;
    for (const std::string& a : args) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, a);
        from = at + a.size();
    }
    return text;
}

void addLine(std::string& out, const std::string& line)
{
    if (!out.empty())
        out += '\n';
    out += line;
}

} // namespace

std::string CYFileApp::importNotice(const VcdReport& r)
{
    std::string out;
    switch (r.stop) {
    case VcdReport::Stop::StoreFull:
        addLine(out, format("The file holds more than the device can keep: it was imported up to %s ns.",
                            {number(r.endTime)}));
        break;
    case VcdReport::Stop::TimeBackwards:
        addLine(out, format("Line %s: the time goes backwards. What came before this line was imported.",
                            {number(r.stopLine)}));
        break;
    case VcdReport::Stop::TimeOutOfRange:
        addLine(out, format("Line %s: the time is too large. What came before this line was imported.",
                            {number(r.stopLine)}));
        break;
    case VcdReport::Stop::ReadError:
        addLine(out, "The file could not be read to its end.");
        break;
    case VcdReport::Stop::EndOfFile:
        break;
    }
    if (!r.openSection.empty())
        addLine(out, format("The file ends inside a %s section: it may be incomplete.", {r.openSection}));
    if (r.signals == 0 && r.stop != VcdReport::Stop::ReadError)
        addLine(out, "The file holds no signals.");
    if (r.timescaleInvalid)
        addLine(out, format("A timescale could not be read; times are taken in units of %s %s.",
                            {number(r.timescaleNumber), r.timescaleUnit}));
    if (r.skippedVariables > 0)
        addLine(out, format("Variable declarations that could not be used: %s.", {number(r.skippedVariables)}));
    if (r.undeclaredValues > 0)
        addLine(out, format("Value changes of undeclared identifier codes, skipped: %s.",
                            {number(r.undeclaredValues)}));
    if (r.realValues > 0)
        addLine(out, format("Real value changes, skipped: %s.", {number(r.realValues)}));
    if (r.malformedValues > 0)
        addLine(out, format("Value changes that could not be read: %s.", {number(r.malformedValues)}));
    return out;
}

std::string CYFileApp::sectionNotice(const FileSectionReport& r)
{
    std::string out;
    if (r.foreignSection)
        addLine(out, "The document's section for this file device belongs to another kind of device: it was not "
                     "loaded.");
    if (r.truncated)
        addLine(out, "The document ends inside the file device's section: it was read up to there.");
    if (r.cut)
        addLine(out, "The recording holds more than the device can keep: it was read up to what fits.");
    if (r.rejectedValues > 0)
        addLine(out, format("Values of the recording out of range, skipped: %s.",
                            {number(r.rejectedValues)}));
    if (r.skippedLabels > 0)
        addLine(out, format("Signals beyond the recorded count, skipped: %s.", {number(r.skippedLabels)}));
    return out;
}

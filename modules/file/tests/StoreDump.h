#pragma once
#include "file/VcdReport.h"

#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <string>

// A device's labels and store as text, one line per record, for golden files.
// withWritten: also the count of time records written (a trailing one without changes is written
// but not counted; a document keeps only the counted ones).
inline std::string dumpDevice(const SharedMemControlHandle& block, bool withWritten = true) {
    std::string out;
    out += "labels " + std::to_string(block.SignalLabelArray.size()) + "\n";
    for (const SignalLabel* l : block.SignalLabelArray)
        out += "  " + std::to_string(l->Source) + " " + l->Name + "\n";
    const ValueChangeStore& s = *block.pSharedMem;
    out += "records " + std::to_string(s.TimeCount);
    if (withWritten)
        out += " written " + std::to_string(s.TimeWriteCount);
    out += " values " + std::to_string(s.ValueWriteCount) + "\n";
    for (std::int64_t t = 0; t < s.TimeCount; ++t) {
        out += "#" + std::to_string(s.ChangeTime[t]);
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            out += " " + std::to_string(s.ValueSourceId[v]) + "=" + char(s.ValueLevel[v]);
        out += "\n";
    }
    out += "end " + std::to_string(s.EndTime) + "\n";
    return out;
}

inline std::string dumpReport(const corvanta::VcdReport& r) {
    static const char* stops[] = {"end-of-file", "store-full", "time-backwards", "time-out-of-range", "read-error"};
    std::string out = "stop " + std::string(stops[static_cast<int>(r.stop)]);
    if (r.stopLine)
        out += " line " + std::to_string(r.stopLine);
    out += "\ntimescale " + std::to_string(r.timescaleNumber) + " " + r.timescaleUnit +
           (r.timescaleSeen ? "" : " (default)") + (r.timescaleInvalid ? " (invalid seen)" : "") + "\n";
    out += "variables " + std::to_string(r.variables) + " signals " + std::to_string(r.signals) + " real " +
           std::to_string(r.realVariables) + " skipped " + std::to_string(r.skippedVariables) + "\n";
    out += "dropped undeclared " + std::to_string(r.undeclaredValues) + " real " + std::to_string(r.realValues) +
           " malformed " + std::to_string(r.malformedValues) + "\n";
    if (!r.openSection.empty())
        out += "open " + r.openSection + "\n";
    return out;
}

#pragma once
#include "file/VcdReport.h"

#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <string>

// A device's labels and store as text, one line per record, for golden files.
// Labels: "  <source> <name>" for a plain signal, "  bus <name>" for a bus (its own parent), and
// "    <source> <name> bit <place>" for a member of the bus above it. Whatever differs from that
// shape is spelled out: a parent elsewhere (by list position, or "none"), a first bit that is not
// the place.
// withWritten: also the count of time records written (a trailing one without changes is written
// but not counted; a document keeps only the counted ones).
inline std::string dumpDevice(const SharedMemControlHandle& block, bool withWritten = true) {
    std::string out;
    const auto& labels = block.SignalLabelArray;
    out += "labels " + std::to_string(labels.size()) + "\n";
    auto position = [&](const SignalLabel* l) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == l)
                return std::to_string(i);
        return std::string(l ? "outside" : "none");
    };
    const SignalLabel* lastBus = nullptr;
    for (const SignalLabel* l : labels) {
        if (l->IsBus) {
            lastBus = l;
            out += "  bus " + l->Name;
            if (l->IsBusMember || l->Source != -1)
                out += " member " + std::to_string(l->IsBusMember) + " source " + std::to_string(l->Source);
            if (l->pBus != l)
                out += " parent " + position(l->pBus);
        } else if (l->IsBusMember) {
            out += "    " + std::to_string(l->Source) + " " + l->Name + " bit " + std::to_string(l->BitIndex);
            if (l->FirstBit != l->BitIndex)
                out += " first " + std::to_string(l->FirstBit);
            if (!l->pBus || l->pBus != lastBus)
                out += " parent " + position(l->pBus);
        } else {
            out += "  " + std::to_string(l->Source) + " " + l->Name;
            if (l->pBus)
                out += " parent " + position(l->pBus);
        }
        out += "\n";
    }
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
    if (r.aliases)
        out += "aliases " + std::to_string(r.aliases) + "\n";
    out += "dropped undeclared " + std::to_string(r.undeclaredValues) + " real " + std::to_string(r.realValues) +
           " malformed " + std::to_string(r.malformedValues) + "\n";
    if (!r.openSection.empty())
        out += "open " + r.openSection + "\n";
    return out;
}

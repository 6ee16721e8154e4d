#include "ProbeSection.h"

#include "DocumentLine.h"
#include "SignalLabel.h"
#include "SignalList.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace corvanta {

namespace {

// Integer fields of a label block, by tag.
struct IntTag {
    const char* tag;
    int SignalLabel::*field;
};
constexpr IntTag kIntTags[] = {
    {"#CEN", &SignalLabel::Enable},       {"#TYP", &SignalLabel::Type},        {"#CLS", &SignalLabel::Class},
    {"#ICLSI", &SignalLabel::ClassIndex}, {"#IMGI", &SignalLabel::ImageIndex}, {"#SNAM", &SignalLabel::SketchName},
    {"#SRC", &SignalLabel::Source},       {"#IBS", &SignalLabel::IsBus},       {"#ICD", &SignalLabel::IsBusMember},
    {"#FWBT", &SignalLabel::FirstBit},    {"#WBT", &SignalLabel::BitIndex},    {"#SEL", &SignalLabel::Selected},
    {"#FIL", &SignalLabel::Fill},         {"#TXT", &SignalLabel::TextMode},    {"#HPI", &SignalLabel::HighPenWidth},
    {"#LPI", &SignalLabel::LowPenWidth},  {"#BPI", &SignalLabel::BusPenWidth}, {"#NPI", &SignalLabel::NPenWidth},
    {"#ZPI", &SignalLabel::ZPenWidth},    {"#UPI", &SignalLabel::UPenWidth},
};

struct ColourTag {
    const char* tag;
    COLORREF SignalLabel::*field;
};
constexpr ColourTag kColourTags[] = {
    {"#HCO", &SignalLabel::HighColor},     {"#LCO", &SignalLabel::LowColor},   {"#BCO", &SignalLabel::BusColor},
    {"#NCO", &SignalLabel::NColor},        {"#ZCO", &SignalLabel::ZColor},     {"#UCO", &SignalLabel::UColor},
    {"#TCO", &SignalLabel::TextColor},     {"#BKCO", &SignalLabel::BackColor}, {"#SCO", &SignalLabel::SelectColor},
    {"#BFCO", &SignalLabel::BusFillColor},
};

// Whether a value read for a field may be used: fields that pick an entry of a table (kind,
// class, value-text mode, picture) are checked; the others take any value.
bool fieldValueAllowed(int SignalLabel::*field, int v) {
    if (field == &SignalLabel::Type)
        return v == 1 || v == 2;
    if (field == &SignalLabel::Class)
        return v == 0 || v == 1;
    if (field == &SignalLabel::TextMode)
        return v >= 0 && v <= 3;
    if (field == &SignalLabel::ImageIndex)
        return v >= 0;
    return true;
}

} // namespace

bool WriteProbeSection(io::ByteWriter& f, const std::vector<SignalLabel*>& labels, bool withSketchName) {
    auto writeInt = [&](const char* tag, int v) {
        f.writeText(tag);
        f.writeI32(v);
    };
    auto writeColour = [&](const char* tag, COLORREF c) {
        f.writeText(tag);
        f.writeColor(c);
    };
    f.writeText("#PROBE\n");
    f.writeI32(static_cast<std::int32_t>(labels.size()));
    f.writeText("{\n");
    for (const SignalLabel* l : labels) {
        f.writeText("{\n");
        writeInt("#INX\n", l->DeviceIndex);
        writeInt("#CEN\n", l->Enable);
        writeInt("#TYP\n", l->Type);
        writeInt("#CLS\n", l->Class);
        writeInt("#ICLSI\n", l->ClassIndex);
        writeInt("#IMGI\n", l->ImageIndex);
        // A name ends at a zero byte or a line feed when read: what follows one would be read as
        // tags, so the name is written up to there.
        f.writeText("#NAM\n");
        f.writeCString(std::string_view(l->Name).substr(0, l->Name.find_first_of(std::string_view("\0\n", 2))));
        if (withSketchName)
            writeInt("#SNAM\n", l->SketchName);
        writeInt("#SRC\n", l->Source);
        writeInt("#HHT0\n", l->RowHeight[0]);
        f.writeI32(l->RowParam[0]);
        writeInt("#HHT1\n", l->RowHeight[1]);
        f.writeI32(l->RowParam[1]);
        writeInt("#IBS\n", l->IsBus);
        writeInt("#ICD\n", l->IsBusMember);
        writeInt("#FWBT\n", l->FirstBit);
        writeInt("#WBT\n", l->BitIndex);
        std::int32_t parent = -1;
        if (l->pBus)
            if (auto it = std::find(labels.begin(), labels.end(), l->pBus); it != labels.end())
                parent = static_cast<std::int32_t>(it - labels.begin());
        writeInt("#WBS\n", parent);
        writeInt("#SEL\n", l->Selected);
        writeInt("#FIL\n", l->Fill);
        writeInt("#TXT\n", l->TextMode);
        writeInt("#HPI\n", l->HighPenWidth);
        writeInt("#LPI\n", l->LowPenWidth);
        writeInt("#BPI\n", l->BusPenWidth);
        writeInt("#NPI\n", l->NPenWidth);
        writeInt("#ZPI\n", l->ZPenWidth);
        writeInt("#UPI\n", l->UPenWidth);
        writeColour("#HCO\n", l->HighColor);
        writeColour("#LCO\n", l->LowColor);
        writeColour("#BCO\n", l->BusColor);
        writeColour("#NCO\n", l->NColor);
        writeColour("#ZCO\n", l->ZColor);
        writeColour("#UCO\n", l->UColor);
        writeColour("#TCO\n", l->TextColor);
        writeColour("#BKCO\n", l->BackColor);
        writeColour("#SCO\n", l->SelectColor);
        writeColour("#BFCO\n", l->BusFillColor);
        f.writeText("}\n");
    }
    f.writeText("}\n");
    return !f.failed();
}

int ReadProbeSection(io::ByteReader& f, SharedMemControlHandle* h, std::int32_t count,
                     const std::function<void(SignalLabel*)>& setDefaults, std::vector<std::int32_t>& parentPositions,
                     ProbeSectionReport& report) {
    RemoveAllSignalProbe(h);
    parentPositions.clear();
    const std::int32_t limit = std::clamp<std::int32_t>(count, 0, MaxSectionLabels);
    std::int32_t completed = 0;
    std::unique_ptr<SignalLabel> label;
    std::int32_t parent = -1;
    int depth = 0;
    std::string line;

    auto readInt = [&](int& out) {
        std::int32_t v = 0;
        if (!f.readI32(v))
            return false;
        out = v;
        return true;
    };

    while (readDocumentLine(f, line)) {
        if (line == "{") {
            if (++depth == 2) {
                label = std::make_unique<SignalLabel>();
                if (setDefaults)
                    setDefaults(label.get());
                label->DeviceIndex = h ? h->DeviceIndex.load() : 0;
                parent = -1;
            }
            continue;
        }
        if (line == "}") {
            if (depth == 2 && label) {
                if (completed < limit && h) {
                    ReSetAllSignalLabelPen_Brush(label.get());
                    h->SignalLabelArray.push_back(label.release());
                    parentPositions.push_back(parent);
                } else {
                    label.reset();
                    ++report.skippedLabels;
                }
                ++completed;
            }
            if (--depth <= 0)
                return 1;
            continue;
        }
        if (depth != 2 || !label)
            continue;

        // A tag line inside a label: its value follows.
        bool ok = true;
        bool known = false;
        for (const IntTag& t : kIntTags) {
            if (line == t.tag) {
                known = true;
                int v = 0;
                ok = readInt(v);
                if (ok && fieldValueAllowed(t.field, v))
                    label.get()->*t.field = v;
                else if (ok)
                    ++report.rejectedValues;
                break;
            }
        }
        for (const ColourTag& t : kColourTags) {
            if (!known && line == t.tag) {
                known = true;
                std::uint32_t c = 0;
                ok = f.readColor(c);
                if (ok)
                    label.get()->*t.field = c;
                break;
            }
        }
        if (!known) {
            int ignored = 0;
            if (line == "#INX")
                ok = readInt(ignored); // the owner is the device the block is read into
            else if (line == "#NAM")
                ok = f.readLine(label->Name);
            else if (line == "#WBS")
                ok = readInt(parent);
            else if (line == "#HHT0" || line == "#HHT1") {
                // The views add row heights up into pixel positions: one beyond what a settings
                // text may set would run them past the int range.
                const int row = line == "#HHT0" ? 0 : 1;
                int height = 0;
                ok = readInt(height) && readInt(label->RowParam[row]);
                if (ok && height >= 0 && height <= MaxRowHeight)
                    label->RowHeight[row] = height;
                else if (ok)
                    ++report.rejectedValues;
            }
        }
        if (!ok)
            return 0;
    }
    return 0;
}

void resolveParentPositions(SharedMemControlHandle* h, std::vector<std::int32_t>& positions,
                            ProbeSectionReport& report) {
    if (h) {
        auto& labels = h->SignalLabelArray;
        const std::size_t n = std::min(labels.size(), positions.size());
        for (std::size_t i = 0; i < n; ++i) {
            // -1 for none; else the position of a bus: naming any other label would make a bus of it.
            const std::int32_t p = positions[i];
            SignalLabel* parent = (p >= 0 && static_cast<std::size_t>(p) < labels.size()) ? labels[p] : nullptr;
            if (p != -1 && (!parent || !parent->IsBus)) {
                ++report.rejectedValues;
                parent = nullptr;
            }
            labels[i]->pBus = parent;
        }
    }
    positions.clear();
}

std::vector<int> labelSources(const SharedMemControlHandle* h) {
    std::vector<int> sources;
    if (h)
        for (const SignalLabel* l : h->SignalLabelArray)
            if (l)
                sources.push_back(l->Source);
    std::sort(sources.begin(), sources.end());
    return sources;
}

} // namespace corvanta

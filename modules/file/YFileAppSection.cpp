// The file device's section of a document: its labels ("#PROBE") and its recording ("#Wave").
#include "YFileApp.h"

#include "VcdParser.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalList.h"
#include "kit/StoreWriter.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

using corvanta::io::ByteReader;
using corvanta::io::ByteWriter;

namespace {

// More labels than a file device can carry (as many as an import may make, so that every device
// saved comes back): the rest of such a block is skipped.
constexpr std::int32_t kMaxLabels = corvanta::VcdParserBase::MaxLabels;
// Longer lines hold no tag: their bytes are consumed but not kept.
constexpr std::size_t kMaxLineLength = 4096;

// Integer fields of a label block, by tag.
struct IntTag {
    const char* tag;
    int SignalLabel::*field;
};
constexpr IntTag kIntTags[] = {
    {"#CEN", &SignalLabel::Enable},       {"#TYP", &SignalLabel::Type},         {"#CLS", &SignalLabel::Class},
    {"#ICLSI", &SignalLabel::ClassIndex}, {"#IMGI", &SignalLabel::ImageIndex},  {"#SRC", &SignalLabel::Source},
    {"#IBS", &SignalLabel::IsBus},        {"#ICD", &SignalLabel::IsBusMember},  {"#FWBT", &SignalLabel::FirstBit},
    {"#WBT", &SignalLabel::BitIndex},     {"#SEL", &SignalLabel::Selected},     {"#FIL", &SignalLabel::Fill},
    {"#TXT", &SignalLabel::TextMode},     {"#HPI", &SignalLabel::HighPenWidth}, {"#LPI", &SignalLabel::LowPenWidth},
    {"#BPI", &SignalLabel::BusPenWidth},  {"#NPI", &SignalLabel::NPenWidth},    {"#ZPI", &SignalLabel::ZPenWidth},
    {"#UPI", &SignalLabel::UPenWidth},
};

struct ColorTag {
    const char* tag;
    corvanta::COLORREF SignalLabel::*field;
};
constexpr ColorTag kColorTags[] = {
    {"#HCO", &SignalLabel::HighColor},     {"#LCO", &SignalLabel::LowColor},   {"#BCO", &SignalLabel::BusColor},
    {"#NCO", &SignalLabel::NColor},        {"#ZCO", &SignalLabel::ZColor},     {"#UCO", &SignalLabel::UColor},
    {"#TCO", &SignalLabel::TextColor},     {"#BKCO", &SignalLabel::BackColor}, {"#SCO", &SignalLabel::SelectColor},
    {"#BFCO", &SignalLabel::BusFillColor},
};

// Whether a value read for a field may be used: fields that pick an entry of a table
// (kind, class, value-text mode, picture) are checked; the others take any value.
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

// One line of a section: bytes up to a line feed; zero bytes skipped; "//" empties the line and
// the rest of it is a comment. False at the end of the file with nothing read.
bool readSectionLine(ByteReader& file, std::string& line) {
    line.clear();
    bool any = false;
    bool comment = false;
    std::uint8_t c = 0;
    while (file.readU8(c)) {
        any = true;
        if (c == '\n')
            return true;
        if (c == 0 || comment)
            continue;
        if (c == '/' && !line.empty() && line.back() == '/') {
            line.clear();
            comment = true;
            continue;
        }
        if (line.size() < kMaxLineLength)
            line.push_back(static_cast<char>(c));
    }
    return any;
}

bool isLevel(std::uint8_t c) {
    return c == '0' || c == '1' || c == 'x' || c == 'z';
}

// A time record without changes is written as its time and ",", and a change's source id can
// begin with the byte of ",": the bytes at the position are taken as a change only when they
// read as one (a source id of a label, a level, a separator).
bool changeFollows(ByteReader& file, std::uint64_t at, const std::vector<int>& sources) {
    std::int32_t source = 0;
    std::uint8_t level = 0;
    std::uint8_t separator = 0;
    const bool read = file.seek(at) && file.readI32(source) && file.readU8(level) && file.readU8(separator);
    file.clearError();
    file.seek(at);
    return read && std::binary_search(sources.begin(), sources.end(), source) && isLevel(level) &&
           (separator == ';' || separator == ',');
}

std::string formatTimeBase(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

} // namespace

// ---- Writer ----------------------------------------------------------------------------------------

int CYFileApp::SaveThisDeviceToFile(ByteWriter& f, SharedMemControlHandle* h, int index) {
    if (!h)
        return 0;
    // The store token, without a time limit: the store must not change while it is written.
    const bool held = corvanta::StoreHandOver::takeForWrite(h, -1);

    f.writeText("#DEVICE\n");
    f.writeI32(index);
    f.writeText("{\n");

    f.writeText("#PROBE\n");
    f.writeI32(static_cast<std::int32_t>(h->SignalLabelArray.size()));
    f.writeText("{\n");
    auto writeInt = [&](const char* tag, int v) {
        f.writeText(tag);
        f.writeI32(v);
    };
    auto writeColor = [&](const char* tag, corvanta::COLORREF c) {
        f.writeText(tag);
        f.writeColor(c);
    };
    for (const SignalLabel* l : h->SignalLabelArray) {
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
        writeInt("#SRC\n", l->Source);
        writeInt("#HHT0\n", l->RowHeight[0]);
        f.writeI32(l->RowParam[0]);
        writeInt("#HHT1\n", l->RowHeight[1]);
        f.writeI32(l->RowParam[1]);
        writeInt("#IBS\n", l->IsBus);
        writeInt("#ICD\n", l->IsBusMember);
        writeInt("#FWBT\n", l->FirstBit);
        writeInt("#WBT\n", l->BitIndex);
        writeInt("#WBS\n", l->pBus ? GetIndexFromSignalStructPtr(h, l->pBus) : -1);
        writeInt("#SEL\n", l->Selected);
        writeInt("#FIL\n", l->Fill);
        writeInt("#TXT\n", l->TextMode);
        writeInt("#HPI\n", l->HighPenWidth);
        writeInt("#LPI\n", l->LowPenWidth);
        writeInt("#BPI\n", l->BusPenWidth);
        writeInt("#NPI\n", l->NPenWidth);
        writeInt("#ZPI\n", l->ZPenWidth);
        writeInt("#UPI\n", l->UPenWidth);
        writeColor("#HCO\n", l->HighColor);
        writeColor("#LCO\n", l->LowColor);
        writeColor("#BCO\n", l->BusColor);
        writeColor("#NCO\n", l->NColor);
        writeColor("#ZCO\n", l->ZColor);
        writeColor("#UCO\n", l->UColor);
        writeColor("#TCO\n", l->TextColor);
        writeColor("#BKCO\n", l->BackColor);
        writeColor("#SCO\n", l->SelectColor);
        writeColor("#BFCO\n", l->BusFillColor);
        f.writeText("}\n");
    }
    f.writeText("}\n");

    const ValueChangeStore* s = h->pSharedMem;
    const std::int64_t records = s ? s->readableTimeCount() : 0;
    f.writeText("#Wave\n");
    f.writeI64(records);
    f.writeText("#WaveT\n");
    f.writeText(formatTimeBase(s ? s->TimeBase : 0.0));
    f.writeU8(0);
    f.writeText("{\n");
    if (s) {
        const std::int64_t values = std::clamp<std::int64_t>(s->ValueWriteCount, 0, ValueChangeStore::ValueSlots);
        for (std::int64_t k = 0; k < records; ++k) {
            f.writeI64(s->ChangeTime[k]);
            const std::int64_t first = std::clamp<std::int64_t>(s->FirstValueIndex[k], 0, values);
            const std::int64_t last = std::clamp<std::int64_t>(s->FirstValueIndex[k + 1], first, values);
            for (std::int64_t v = first; v < last; ++v) {
                if (v > first)
                    f.writeU8(';');
                f.writeI32(s->ValueSourceId[v]);
                f.writeU8(s->ValueLevel[v]);
            }
            f.writeU8(',');
        }
    }
    f.writeI64(s ? s->ChangeTime[records] : 0);
    f.writeU8(0);
    f.writeText("}\n");
    f.writeText("}\n");

    if (held)
        h->hExecEvent->set();
    return f.failed() ? 0 : 1;
}

// ---- Reader ----------------------------------------------------------------------------------------

int CYFileApp::ReadThisDeviceFromFile(ByteReader& f, SharedMemControlHandle* h) {
    m_sectionReport = FileSectionReport{};
    m_parentPositions.clear();
    if (!h)
        return 0;
    bool complete = false;
    int depth = 0;
    std::string line;
    while (readSectionLine(f, line)) {
        if (line == "{") {
            ++depth;
            continue;
        }
        if (line == "}") {
            if (--depth <= 0) {
                complete = true;
                break;
            }
            continue;
        }
        bool ok = true;
        if (depth == 0 && line == "#DEVICE") {
            std::int32_t position = 0;
            ok = f.readI32(position);
        } else if (depth == 1 && line == "#PROBE") {
            std::int32_t count = 0;
            ok = f.readI32(count) && ReadProbeSection(f, h, count);
        } else if (depth == 1 && line == "#Wave") {
            std::int64_t count = 0;
            ok = f.readI64(count) && ReadWaveSection(f, h, count);
        } else if (depth == 1 && !line.empty() && line[0] == '#') {
            // A tag of another device's section ("#TDEVICE", "#LA", "#DSO" ...): not ours to load.
            m_sectionReport.foreignSection = true;
            break;
        }
        if (!ok)
            break;
    }
    if (!complete && !m_sectionReport.foreignSection)
        m_sectionReport.truncated = true;

    AssignDelayLoadData(h);
    corvanta::StoreHandOver::makeFree(h);
    tell(Notice::Section);
    return complete ? 1 : 0;
}

int CYFileApp::ReadProbeSection(ByteReader& f, SharedMemControlHandle* h, std::int32_t count) {
    RemoveAllSignalProbe(h);
    m_parentPositions.clear();
    const std::int32_t limit = std::clamp<std::int32_t>(count, 0, kMaxLabels);
    std::int32_t completed = 0;
    SignalLabel* label = nullptr;
    std::int32_t parent = -1;
    int depth = 0;
    std::string line;

    auto fail = [&] {
        delete label;
        return 0;
    };
    auto readInt = [&](int& out) {
        std::int32_t v = 0;
        if (!f.readI32(v))
            return false;
        out = v;
        return true;
    };

    while (readSectionLine(f, line)) {
        if (line == "{") {
            if (++depth == 2) {
                delete label;
                label = new (std::nothrow) SignalLabel;
                if (!label)
                    return 0;
                doDefaultSignalLabelStruct(label);
                label->DeviceIndex = h->DeviceIndex;
                parent = -1;
            }
            continue;
        }
        if (line == "}") {
            if (depth == 2 && label) {
                if (completed < limit) {
                    ReSetAllSignalLabelPen_Brush(label);
                    h->SignalLabelArray.push_back(label);
                    m_parentPositions.push_back(parent);
                } else {
                    delete label;
                    ++m_sectionReport.skippedLabels;
                }
                label = nullptr;
                ++completed;
            }
            if (--depth <= 0) {
                delete label;
                return 1;
            }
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
                    label->*t.field = v;
                else if (ok)
                    ++m_sectionReport.rejectedValues;
                break;
            }
        }
        for (const ColorTag& t : kColorTags) {
            if (!known && line == t.tag) {
                known = true;
                std::uint32_t c = 0;
                ok = f.readColor(c);
                if (ok)
                    label->*t.field = c;
                break;
            }
        }
        if (!known) {
            int ignored = 0;
            if (line == "#INX")
                ok = readInt(ignored); // the owner is the device the section is read into
            else if (line == "#NAM")
                ok = f.readLine(label->Name);
            else if (line == "#WBS")
                ok = readInt(parent);
            else if (line == "#HHT0" || line == "#HHT1") {
                const int row = line == "#HHT0" ? 0 : 1;
                ok = readInt(label->RowHeight[row]) && readInt(label->RowParam[row]);
            }
        }
        if (!ok)
            return fail();
    }
    return fail();
}

int CYFileApp::ReadWaveSection(ByteReader& f, SharedMemControlHandle* h, std::int64_t count) {
    const bool mapped = h && h->pSharedMem;
    if (mapped)
        corvanta::beginStoreCapture(h, 0.0, true);
    std::vector<int> sources;
    if (h)
        for (const SignalLabel* l : h->SignalLabelArray)
            sources.push_back(l->Source);
    std::sort(sources.begin(), sources.end());
    int depth = 0;
    std::string line;

    // The records: count times a time and its changes, then the end entry. Whatever does not fit
    // the store is read over (to stay in step with the document) and the recording marked cut.
    auto readRecords = [&]() -> bool {
        std::int64_t recordsRead = 0;
        std::int64_t lastTime = std::numeric_limits<std::int64_t>::min();
        std::int64_t endTime = 0;
        bool beyond = false; // records past a time that went backwards are not kept
        for (;;) {
            std::int64_t t = 0;
            if (!f.readI64(t))
                return false;
            if (recordsRead >= count) {
                endTime = t;
                break;
            }
            ++recordsRead;
            if (!beyond && t < lastTime) {
                ++m_sectionReport.rejectedValues;
                beyond = true;
            }
            if (!beyond) {
                lastTime = t;
                if (mapped)
                    AddValueChangTime(h, t);
            }
            bool endOfRecords = false;
            for (;;) {
                const std::uint64_t at = f.position();
                std::uint8_t first = 0;
                if (!f.readU8(first))
                    return false;
                if (first == ',' && !changeFollows(f, at, sources)) {
                    f.seek(at + 1);
                    break; // a record without changes
                }
                f.seek(at);
                // One signal may change more than once at an instant, so a record can hold more
                // changes than there are labels: the separators and the store's room bound it.
                std::int32_t source = 0;
                std::uint8_t level = 0;
                std::uint8_t separator = 0;
                if (!f.readI32(source) || !f.readU8(level) || !f.readU8(separator))
                    return false;
                if (mapped && !beyond)
                    AddWaveChangeValue(h, source, level);
                if (separator == ';')
                    continue;
                if (separator != ',')
                    endOfRecords = true;
                break;
            }
            if (endOfRecords) {
                endTime = t;
                break;
            }
        }
        if (mapped) {
            m_sectionReport.cut = corvanta::storeCaptureCut(h);
            corvanta::endStoreCapture(h, beyond ? lastTime : endTime);
        }
        return true;
    };

    while (readSectionLine(f, line)) {
        if (depth == 0 && line == "#WaveT") {
            std::string text;
            if (!f.readLine(text))
                return 0;
            double base = 0.0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), base, std::chars_format::fixed);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(base) || base < 0) {
                ++m_sectionReport.rejectedValues;
                base = 0.0;
            }
            if (mapped)
                h->pSharedMem->TimeBase = base;
            continue;
        }
        if (line == "{") {
            if (++depth == 1 && !readRecords())
                return 0;
            continue;
        }
        if (line == "}" && --depth <= 0)
            return 1;
    }
    return 0;
}

void CYFileApp::AssignDelayLoadData(SharedMemControlHandle* h) {
    m_handle = h;
    if (!h)
        return;
    auto& labels = h->SignalLabelArray;
    const std::size_t n = std::min(labels.size(), m_parentPositions.size());
    for (std::size_t i = 0; i < n; ++i) {
        // -1 for none; else the position of a bus: naming any other label would make a bus of it.
        const std::int32_t p = m_parentPositions[i];
        SignalLabel* parent = (p >= 0 && static_cast<std::size_t>(p) < labels.size()) ? labels[p] : nullptr;
        if (p != -1 && (!parent || !parent->IsBus)) {
            ++m_sectionReport.rejectedValues;
            parent = nullptr;
        }
        labels[i]->pBus = parent;
    }
    m_parentPositions.clear();
}

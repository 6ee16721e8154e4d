#include "WaveSection.h"

#include "DocumentLine.h"
#include "StoreWriter.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/SharedMemControlHandle.h"
#include "store/ValueChangeStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace corvanta {

namespace {

std::string formatTimeBase(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

bool isLevel(std::uint8_t c) {
    return c == '0' || c == '1' || c == 'x' || c == 'z';
}

bool isSeparator(std::uint8_t c) {
    return c == ';' || c == ',';
}

struct Change {
    std::int32_t source;
    std::uint8_t level;
};

// The records of one capture block, read into the store through one writer.
class CaptureReader {
public:
    CaptureReader(io::ByteReader& file, SharedMemControlHandle* handle, const std::vector<int>& sources,
                  WaveSectionReport& report)
        : m_file(file), m_handle(handle), m_sources(sources), m_report(report) {}

    // From the block's "{" on: the records, then the end entry. False when the file ended first.
    bool read(std::int64_t count) {
        std::int64_t recordsRead = 0;
        std::int64_t lastTime = std::numeric_limits<std::int64_t>::min();
        std::int64_t endTime = 0;
        bool beyond = false; // records past a time that went backwards are not kept
        bool complete = false;
        {
            StoreWriter writer(m_handle);
            for (;;) {
                std::int64_t t = 0;
                if (!m_file.readI64(t))
                    break;
                if (recordsRead >= count) {
                    endTime = t;
                    complete = true;
                    break;
                }
                const std::uint64_t afterTime = m_file.position();
                const Record r = readChanges();
                if (r == Record::Truncated)
                    break;
                if (r == Record::Malformed) {
                    // No record: the time read is the end entry, and what follows it is the
                    // block's end.
                    m_file.seek(afterTime);
                    endTime = t;
                    complete = true;
                    break;
                }
                ++recordsRead;
                if (!beyond && t < lastTime) {
                    ++m_report.rejectedValues;
                    beyond = true;
                }
                if (beyond)
                    continue;
                lastTime = t;
                if (writer.time(t))
                    for (const Change& c : m_changes)
                        if (!writer.value(c.source, c.level))
                            break;
            }
        }
        if (m_handle && m_handle->pSharedMem) {
            m_report.cut = storeCaptureCut(m_handle);
            endStoreCapture(m_handle, beyond || !complete ? std::max(lastTime, std::int64_t{0}) : endTime);
        }
        return complete;
    }

private:
    enum class Record { Complete, Malformed, Truncated };

    bool isSource(std::int32_t source) const { return std::binary_search(m_sources.begin(), m_sources.end(), source); }

    // The changes of one record, up to its ','.
    Record readChanges() {
        m_changes.clear();
        for (;;) {
            const std::uint64_t at = m_file.position();
            std::int32_t source = 0;
            std::uint8_t level = 0;
            std::uint8_t separator = 0;
            const bool whole = m_file.readI32(source) && m_file.readU8(level) && m_file.readU8(separator);
            // A record without changes is written as its time and ','. A change may begin with
            // that byte too: it is one only when it reads as one of the device's changes.
            if (m_changes.empty() && (static_cast<std::uint32_t>(source) & 0xFF) == ',' &&
                !(whole && isSource(source) && isLevel(level) && isSeparator(separator))) {
                m_file.clearError();
                m_file.seek(at + 1);
                return Record::Complete;
            }
            if (!whole) {
                m_file.clearError();
                m_file.seek(at);
                std::uint8_t first = 0;
                if (m_changes.empty() && m_file.readU8(first) && first == ',')
                    return Record::Complete;
                return m_file.remaining() == 0 ? Record::Truncated : Record::Malformed;
            }
            if (!isSeparator(separator))
                return Record::Malformed;
            m_changes.push_back({source, level});
            if (separator == ',')
                return Record::Complete;
        }
    }

    io::ByteReader& m_file;
    SharedMemControlHandle* m_handle;
    const std::vector<int>& m_sources;
    WaveSectionReport& m_report;
    std::vector<Change> m_changes;
};

} // namespace

bool WriteWaveSection(io::ByteWriter& f, const ValueChangeStore* s) {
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
    return !f.failed();
}

int ReadWaveSection(io::ByteReader& f, SharedMemControlHandle* h, std::int64_t count,
                    const std::vector<int>& sortedSources, WaveSectionReport& report) {
    const bool mapped = h && h->pSharedMem;
    if (mapped)
        beginStoreCapture(h, 0.0, true);
    SharedMemControlHandle* target = mapped ? h : nullptr;
    int depth = 0;
    std::string line;
    while (readDocumentLine(f, line)) {
        if (depth == 0 && line == "#WaveT") {
            std::string text;
            if (!f.readLine(text))
                return 0;
            double base = 0.0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), base, std::chars_format::fixed);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(base) || base < 0) {
                ++report.rejectedValues;
                base = 0.0;
            }
            if (mapped)
                h->pSharedMem->TimeBase = base;
            continue;
        }
        if (line == "{") {
            if (++depth == 1 && !CaptureReader(f, target, sortedSources, report).read(count))
                return 0;
            continue;
        }
        if (line == "}" && --depth <= 0)
            return 1;
    }
    return 0;
}

} // namespace corvanta

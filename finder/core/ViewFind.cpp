#include "ViewFind.h"

#include "BusBitPlaces.h"

#include "core/DeviceFacades.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "text/PatternText.h"

#include <algorithm>
#include <deque>

namespace corvanta::finder {

namespace {

std::int64_t valueLimit(const ValueChangeStore& store) {
    return std::clamp<std::int64_t>(store.ValueCount, 0, ValueChangeStore::ValueSlots);
}

// The value records of time record k: their source, level and index.
template <class Visit> void forEachValue(const ValueChangeStore& store, std::int64_t k, Visit visit) {
    const std::int64_t begin = std::max<std::int64_t>(store.FirstValueIndex[k], 0);
    const std::int64_t end = std::min(store.FirstValueIndex[k + 1], valueLimit(store));
    for (std::int64_t v = begin; v < end; ++v)
        visit(store.ValueSourceId[v], store.ValueLevel[v], v);
}

unsigned char pulseLevel(int kind) {
    switch (kind) {
    case ViewFind::HighPulse:
        return '1';
    case ViewFind::LowPulse:
        return '0';
    case ViewFind::HighZPulse:
        return 'z';
    default:
        return 'x';
    }
}

bool isPulse(int kind) {
    return kind == ViewFind::HighPulse || kind == ViewFind::LowPulse || kind == ViewFind::HighZPulse ||
           kind == ViewFind::UnknownPulse;
}

int orderOf(std::int64_t a, std::int64_t b) {
    return (a > b) - (a < b);
}

// The last `count` of the matches offered in time order (fewer while fewer were offered).
class LastMatches {
public:
    explicit LastMatches(int count) : m_count(static_cast<std::size_t>(std::max(count, 1))) {}
    void offer(std::int64_t time, std::int64_t record) {
        m_kept.push_back({time, record});
        if (m_kept.size() > m_count)
            m_kept.pop_front();
    }
    // The count-th last: its time and the record a further step back goes on before.
    bool result(std::int64_t& time, std::int64_t& record) const {
        if (m_kept.size() < m_count)
            return false;
        time = m_kept.front().first;
        record = m_kept.front().second;
        return true;
    }

private:
    std::size_t m_count;
    std::deque<std::pair<std::int64_t, std::int64_t>> m_kept;
};

} // namespace

bool ViewFind::compareHolds(int compare, int order) {
    switch (compare) {
    case 0:
        return order > 0;
    case 1:
        return order < 0;
    case 2:
        return order == 0;
    case 3:
        return order >= 0;
    case 4:
        return order <= 0;
    case 5:
        return order != 0;
    default:
        return false;
    }
}

ViewFind::ViewFind(const SharedMemControlHandle& device, const SignalLabel& label) : m_device(device), m_label(label) {}

bool ViewFind::step(bool forward, const Query& query, Step& step, std::int64_t& found) const {
    if (!m_device.pSharedMem)
        return false;
    if (!forward)
        return stepBack(query, 1, step, found);
    return m_label.IsBus ? stepBus(query, step, found) : stepSignal(query, step, found);
}

bool ViewFind::signalValue(const Query& query, Step& s, std::int64_t t, std::int64_t k, unsigned char v,
                           Hit& hit) const {
    // A value record that writes the level the signal already has changes nothing.
    if (s.seen && v == s.previous)
        return false;
    const bool edge = s.seen; // the signal's first value follows no level: no edge
    const unsigned char p = s.previous;
    s.previous = v;
    s.seen = true;
    const int kind = query.kind;
    if (kind == RisingEdge || kind == FallingEdge || kind == AnyChange) {
        if (!edge || (kind == RisingEdge && v != '1') || (kind == FallingEdge && v != '0'))
            return false;
        hit = {t, t, k};
        return true;
    }
    const unsigned char c = pulseLevel(kind);
    bool matched = false;
    if (s.started && edge && p == c) { // the pulse ends here
        s.started = false;
        matched = compareHolds(query.compare, orderOf(t - s.pulseTime, query.width));
        hit = {t, s.pulseTime, s.pulseRecord};
    }
    if (v == c) { // a pulse begins
        s.started = true;
        s.pulseTime = t;
        s.pulseRecord = k;
    }
    return matched;
}

bool ViewFind::stepSignal(const Query& query, Step& s, std::int64_t& found) const {
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    const int source = m_label.Source;
    const int kind = query.kind;
    if (kind == BusValue || kind < RisingEdge || kind > UnknownPulse)
        return false; // a bus value never matches a plain signal
    for (std::int64_t k = std::max<std::int64_t>(s.index, 0); k < count; ++k) {
        const std::int64_t t = store.ChangeTime[k];
        bool matched = false;
        // The whole record is taken, so that the next step goes on from the level it leaves.
        forEachValue(store, k, [&](std::int32_t id, unsigned char v, std::int64_t) {
            Hit hit;
            if (id == source && signalValue(query, s, t, k, v, hit))
                matched = true;
        });
        if (matched) {
            found = t; // an edge's time, or where the pulse ended
            s.index = k + 1;
            return true;
        }
    }
    s.index = count;
    return false;
}

// Whether record k changes the bus, with the value it leaves: a record that leaves every member bit
// as it was (a value written again) is no change.
bool ViewFind::busRecord(const BusBitPlaces& places, std::string& text, std::int64_t k) const {
    bool changed = false;
    forEachValue(*m_device.pSharedMem, k, [&](std::int32_t id, unsigned char v, std::int64_t) {
        const int place = places.place(id);
        if (place < 0)
            return;
        char& bit = text[static_cast<std::size_t>(place)];
        changed |= bit != static_cast<char>(v);
        bit = static_cast<char>(v);
    });
    return changed;
}

bool ViewFind::busSetUp(const Query& query, std::unique_ptr<BusBitPlaces>& places, std::string& limit,
                        bool& above) const {
    const int kind = query.kind;
    if (kind != AnyChange && kind != BusValue)
        return false;
    const int width = std::max(GetBusBitsSize(&m_device, &m_label), 0);
    places = std::make_unique<BusBitPlaces>(m_device.SignalLabelArray, &m_label, width, BusBitPlaces::Field::BitIndex);
    limit = query.busBits;
    above = FitBitsToWidth(limit, width);
    return static_cast<int>(limit.size()) == width;
}

bool ViewFind::stepBus(const Query& query, Step& s, std::int64_t& found) const {
    std::unique_ptr<BusBitPlaces> places;
    std::string limit;
    bool above = false;
    if (!busSetUp(query, places, limit, above))
        return false;
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    std::string text(limit.size(), '\0');
    const std::int64_t index = std::clamp<std::int64_t>(s.index, 0, count);
    bool seen = false; // the bus had a value: its first one is no change
    for (std::int64_t k = 0; k < index; ++k)
        seen |= busRecord(*places, text, k);
    for (std::int64_t k = index; k < count; ++k) {
        if (!busRecord(*places, text, k))
            continue;
        const bool first = !seen;
        seen = true;
        if (query.kind == AnyChange ? !first : compareHolds(query.compare, compareBusText(text, limit, above))) {
            found = store.ChangeTime[k];
            s.index = k + 1;
            return true;
        }
    }
    s.index = count;
    return false;
}

bool ViewFind::stepBack(const Query& query, int repeat, Step& s, std::int64_t& found) const {
    // The matches are those a forward search from the first record finds, so both directions find
    // the same places: the last ones before the bound (an edge's or a bus change's record, a
    // pulse's end record), each reported at its own time (a pulse at its start).
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    const std::int64_t bound = std::clamp<std::int64_t>(s.index, 0, count);
    LastMatches last(repeat);
    if (m_label.IsBus) {
        std::unique_ptr<BusBitPlaces> places;
        std::string limit;
        bool above = false;
        if (!busSetUp(query, places, limit, above))
            return false;
        std::string text(limit.size(), '\0');
        bool seen = false;
        for (std::int64_t k = 0; k < bound; ++k) {
            if (!busRecord(*places, text, k))
                continue;
            const bool first = !seen;
            seen = true;
            if (query.kind == AnyChange ? !first : compareHolds(query.compare, compareBusText(text, limit, above)))
                last.offer(store.ChangeTime[k], k);
        }
    } else {
        const int kind = query.kind;
        if (kind == BusValue || kind < RisingEdge || kind > UnknownPulse)
            return false;
        Step scan;
        for (std::int64_t k = 0; k < bound; ++k) {
            const std::int64_t t = store.ChangeTime[k];
            forEachValue(store, k, [&](std::int32_t id, unsigned char v, std::int64_t) {
                Hit hit;
                if (id == m_label.Source && signalValue(query, scan, t, k, v, hit))
                    last.offer(hit.start, hit.startRecord);
            });
        }
    }
    std::int64_t record = 0;
    if (!last.result(found, record)) {
        s.index = 0;
        return false;
    }
    s.index = record;
    return true;
}

bool ViewFind::find(bool forward, const Query& query, std::int64_t centre, std::int64_t& found) const {
    if (!m_device.pSharedMem)
        return false;
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    if (count <= 0)
        return false;
    const int repeat = std::max(query.repeat, 1);
    if (!forward) {
        // Up to and including the first record at or after the centre: edges and bus changes
        // before that record (so before the centre), pulses that ended by it.
        std::int64_t k = 0;
        while (k < count && store.ChangeTime[k] < centre)
            ++k;
        Step s;
        s.index = k >= count ? count : (isPulse(query.kind) && !m_label.IsBus ? k + 1 : k);
        return s.index > 0 && stepBack(query, repeat, s, found);
    }
    // The level of the signal at the centre: what the records up to it left.
    Step s;
    std::int64_t k = 0;
    for (; k < count && store.ChangeTime[k] <= centre; ++k)
        forEachValue(store, k, [&](std::int32_t id, unsigned char v, std::int64_t) {
            if (id == m_label.Source) {
                s.previous = v;
                s.seen = true;
            }
        });
    if (k >= count)
        return false; // nothing after the centre
    s.index = k;
    s.started = false; // a pulse running at the centre counts only from a start the search sees
    for (int i = 0; i < repeat; ++i)
        if (!step(true, query, s, found))
            return false;
    return true;
}

} // namespace corvanta::finder

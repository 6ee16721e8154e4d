#include "ViewFind.h"

#include "BusBitPlaces.h"

#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "text/PatternText.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

namespace corvanta::finder {

namespace {

std::int64_t valueLimit(const ValueChangeStore& store) {
    return std::clamp<std::int64_t>(store.ValueCount, 0, ValueChangeStore::ValueSlots);
}

// The value records of time record k: their source, level and index; `read` counts the record.
template <class Visit>
void forEachValue(const ValueChangeStore& store, std::int64_t k, std::int64_t& read, Visit visit) {
    ++read;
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

// A bus's value over the store, record by record: set up once (where its members' bits stand, the
// compared value fitted to its width), then read forward from the first record, so that a search
// that counts many matches reads each record once.
class BusScan {
public:
    BusScan(const SharedMemControlHandle& device, const SignalLabel& bus, const ViewFind::Query& query,
            std::int64_t& read)
        : m_store(*device.pSharedMem), m_read(read), m_kind(query.kind), m_compare(query.compare) {
        if (m_kind != ViewFind::AnyChange && m_kind != ViewFind::BusValue)
            return; // edges to a level and pulses never match a bus
        auto places = std::make_unique<BusBitPlaces>(device.SignalLabelArray, &bus, BusBitPlaces::Field::BitIndex);
        const int width = places->width();
        if (m_kind == ViewFind::BusValue) {
            // Only a compared value needs fitting; any change is searched on a bus of any width.
            m_limit = query.busBits;
            m_above = FitBitsToWidth(m_limit, width);
            if (static_cast<int>(m_limit.size()) != width)
                return;
        }
        m_places = std::move(places);
        m_text.assign(static_cast<std::size_t>(width), '\0');
    }

    // False when the kind never matches a bus or the value cannot be compared at its width.
    bool searchable() const { return m_places != nullptr; }

    // Takes the records up to `end` (exclusive) without looking for matches.
    void replayTo(std::int64_t end) {
        for (; m_next < end; ++m_next)
            m_seen |= apply(m_next);
    }

    // The next record before `end` at which the kind matches: true with it, the scan standing after it.
    bool next(std::int64_t end, std::int64_t& record) {
        while (m_next < end) {
            const std::int64_t k = m_next++;
            if (!apply(k))
                continue;
            const bool first = !m_seen; // the bus's first value follows no value: no change
            m_seen = true;
            if (m_kind == ViewFind::AnyChange
                    ? !first
                    : ViewFind::compareHolds(m_compare, compareBusText(m_text, m_limit, m_above))) {
                record = k;
                return true;
            }
        }
        return false;
    }

private:
    // Applies time record k to the bus value text: true when it changed the value (a record that
    // leaves every member bit as it was, a value written again, is no change).
    bool apply(std::int64_t k) {
        bool changed = false;
        forEachValue(m_store, k, m_read, [&](std::int32_t id, unsigned char v, std::int64_t) {
            const int place = m_places->place(id);
            if (place < 0)
                return;
            char& bit = m_text[static_cast<std::size_t>(place)];
            changed |= bit != static_cast<char>(v);
            bit = static_cast<char>(v);
        });
        return changed;
    }

    const ValueChangeStore& m_store;
    std::int64_t& m_read;
    int m_kind;
    int m_compare;
    std::unique_ptr<BusBitPlaces> m_places;
    std::string m_limit;
    bool m_above = false;
    std::string m_text;
    bool m_seen = false; // the bus had a value
    std::int64_t m_next = 0;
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
        forEachValue(store, k, m_recordsRead, [&](std::int32_t id, unsigned char v, std::int64_t) {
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

bool ViewFind::stepBus(const Query& query, Step& s, std::int64_t& found) const {
    BusScan scan(m_device, m_label, query, m_recordsRead);
    if (!scan.searchable())
        return false;
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    scan.replayTo(std::clamp<std::int64_t>(s.index, 0, count));
    std::int64_t k = 0;
    if (!scan.next(count, k)) {
        s.index = count;
        return false;
    }
    found = store.ChangeTime[k];
    s.index = k + 1;
    return true;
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
        BusScan scan(m_device, m_label, query, m_recordsRead);
        if (!scan.searchable())
            return false;
        for (std::int64_t k = 0; scan.next(bound, k);)
            last.offer(store.ChangeTime[k], k);
    } else {
        const int kind = query.kind;
        if (kind == BusValue || kind < RisingEdge || kind > UnknownPulse)
            return false;
        Step scan;
        for (std::int64_t k = 0; k < bound; ++k) {
            const std::int64_t t = store.ChangeTime[k];
            forEachValue(store, k, m_recordsRead, [&](std::int32_t id, unsigned char v, std::int64_t) {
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
    std::int64_t k = 0;
    if (m_label.IsBus) {
        while (k < count && store.ChangeTime[k] <= centre)
            ++k;
        return k < count && findBusForward(query, k, repeat, found);
    }
    // The level of the signal at the centre: what the records up to it left.
    Step s;
    for (; k < count && store.ChangeTime[k] <= centre; ++k)
        forEachValue(store, k, m_recordsRead, [&](std::int32_t id, unsigned char v, std::int64_t) {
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

bool ViewFind::findBusForward(const Query& query, std::int64_t from, int repeat, std::int64_t& found) const {
    BusScan scan(m_device, m_label, query, m_recordsRead);
    if (!scan.searchable())
        return false;
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    scan.replayTo(from);
    std::int64_t k = 0;
    for (int i = 0; i < repeat; ++i)
        if (!scan.next(count, k))
            return false;
    found = store.ChangeTime[k];
    return true;
}

} // namespace corvanta::finder

#include "ViewFind.h"

#include "BusBitPlaces.h"

#include "core/DeviceFacades.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "text/PatternText.h"

#include <algorithm>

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

template <class Visit> void forEachValueBackward(const ValueChangeStore& store, std::int64_t k, Visit visit) {
    const std::int64_t begin = std::max<std::int64_t>(store.FirstValueIndex[k], 0);
    const std::int64_t end = std::min(store.FirstValueIndex[k + 1], valueLimit(store));
    for (std::int64_t v = end; v-- > begin;)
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
    return m_label.IsBus ? stepBus(forward, query, step, found) : stepSignal(forward, query, step, found);
}

bool ViewFind::stepSignal(bool forward, const Query& query, Step& s, std::int64_t& found) const {
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    const int source = m_label.Source;
    const int kind = query.kind;
    if (kind == BusValue || kind < RisingEdge || kind > UnknownPulse)
        return false; // a bus value never matches a plain signal
    const unsigned char c = pulseLevel(kind);
    bool matched = false;
    if (forward) {
        for (std::int64_t k = std::max<std::int64_t>(s.index, 0); k < count && !matched; ++k) {
            const std::int64_t t = store.ChangeTime[k];
            forEachValue(store, k, [&](std::int32_t id, unsigned char v, std::int64_t at) {
                if (matched || id != source)
                    return;
                if (s.firstValue < 0)
                    s.firstValue = at; // the records before were all looked at
                const bool edge = at != s.firstValue;
                const unsigned char p = s.previous;
                if (kind == RisingEdge)
                    matched = edge && v == '1';
                else if (kind == FallingEdge)
                    matched = edge && v == '0';
                else if (kind == AnyChange)
                    matched = edge;
                else if (p != c && v == c) {
                    s.pulseTime = t; // a pulse starts
                    s.started = true;
                } else if (s.started && p == c && v != p) {
                    matched = compareHolds(query.compare, orderOf(t - s.pulseTime, query.width));
                }
                s.previous = v;
            });
            if (matched) {
                found = t;
                s.index = k + 1;
            }
        }
        if (!matched)
            s.index = count;
        return matched;
    }
    // Backward: the previous level is that of the later change.
    for (std::int64_t k = std::min(s.index, count - 1); k >= 0 && !matched; --k) {
        const std::int64_t t = store.ChangeTime[k];
        forEachValueBackward(store, k, [&](std::int32_t id, unsigned char v, std::int64_t at) {
            if (matched || id != source)
                return;
            const bool edge = at != s.firstValue;
            const unsigned char p = s.previous;
            if (kind == RisingEdge)
                matched = edge && v == '1' && v != p;
            else if (kind == FallingEdge)
                matched = edge && v == '0' && v != p;
            else if (kind == AnyChange)
                matched = edge && v != p;
            else if (v != c) {
                s.pulseTime = t; // a pulse may end here
                s.started = true;
            } else if (s.started && p != c) {
                matched = compareHolds(query.compare, orderOf(s.pulseTime - t, query.width));
            }
            s.previous = v;
        });
        if (matched) {
            found = t;
            s.index = k - 1;
        }
    }
    if (!matched)
        s.index = -1;
    return matched;
}

bool ViewFind::stepBus(bool forward, const Query& query, Step& s, std::int64_t& found) const {
    const int kind = query.kind;
    if (kind != AnyChange && kind != BusValue)
        return false;
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    const int width = std::max(GetBusBitsSize(&m_device, &m_label), 0);
    const BusBitPlaces places(m_device.SignalLabelArray, &m_label, width, BusBitPlaces::Field::BitIndex);
    std::string limit = query.busBits;
    const bool above = FitBitsToWidth(limit, width);
    if (static_cast<int>(limit.size()) != width)
        return false;
    std::string text(static_cast<std::size_t>(width), '\0');
    // Applies time record k; true when it changed a member bit.
    const auto apply = [&](std::int64_t k) {
        bool changed = false;
        forEachValue(store, k, [&](std::int32_t id, unsigned char v, std::int64_t) {
            const int place = places.place(id);
            if (place == BusBitPlaces::NotMember)
                return;
            changed = true;
            if (place >= 0)
                text[static_cast<std::size_t>(place)] = static_cast<char>(v);
        });
        return changed;
    };
    // Whether record k changes the bus to a value the query takes: the first record that writes a
    // member gives the bus its first value, which is no change.
    bool seen = false;
    const auto matchesAt = [&](std::int64_t k) {
        if (!apply(k))
            return false;
        const bool first = !seen;
        seen = true;
        if (kind == AnyChange)
            return !first;
        return compareHolds(query.compare, compareBusText(text, limit, above));
    };

    const std::int64_t index = std::clamp<std::int64_t>(s.index, 0, count);
    if (forward) {
        for (std::int64_t k = 0; k < index; ++k)
            seen |= apply(k);
        for (std::int64_t k = index; k < count; ++k)
            if (matchesAt(k)) {
                found = store.ChangeTime[k];
                s.index = k + 1;
                return true;
            }
        s.index = count;
        return false;
    }
    // Backward: the last match among the records before the index (which the next step goes
    // on below).
    std::int64_t last = -1;
    for (std::int64_t k = 0; k < index; ++k)
        if (matchesAt(k))
            last = k;
    if (last < 0) {
        s.index = 0;
        return false;
    }
    found = store.ChangeTime[last];
    s.index = last;
    return true;
}

bool ViewFind::find(bool forward, const Query& query, std::int64_t centre, std::int64_t& found) const {
    if (!m_device.pSharedMem)
        return false;
    const ValueChangeStore& store = *m_device.pSharedMem;
    const std::int64_t count = store.readableTimeCount();
    if (count <= 0)
        return false;
    // The level of the signal and the time of its last change at the centre.
    Step s;
    std::int64_t k = 0;
    const auto take = [&](std::int64_t at) {
        forEachValue(store, at, [&](std::int32_t id, unsigned char v, std::int64_t value) {
            if (id == m_label.Source) {
                s.previous = v;
                s.pulseTime = store.ChangeTime[at];
                if (s.firstValue < 0)
                    s.firstValue = value;
            }
        });
    };
    if (forward) {
        for (; k < count && store.ChangeTime[k] <= centre; ++k)
            take(k);
        if (k >= count)
            return false; // nothing after the centre
        s.index = k;
    } else {
        // Up to and including the first record at or after the centre.
        bool reached = false;
        for (; k < count; ++k) {
            take(k);
            if (store.ChangeTime[k] >= centre) {
                reached = true;
                break;
            }
        }
        if (m_label.IsBus) {
            s.index = reached ? k : count; // the bus searches the records before it
        } else {
            s.index = reached ? k : count - 1;
            // The level after the changes the backward step looks at: that of the record at the
            // centre when the signal changes there, else not known, so that the signal's last
            // change before the centre is seen as the edge it is.
            bool changesThere = false;
            if (reached)
                forEachValue(store, k, [&](std::int32_t id, unsigned char, std::int64_t) {
                    changesThere |= id == m_label.Source;
                });
            if (!changesThere)
                s.previous = 'c';
        }
        if (s.index == 0)
            return false;
    }
    s.started = false; // a pulse running at the centre counts only from a start the search sees
    const int repeat = std::max(query.repeat, 1);
    for (int i = 0; i < repeat; ++i)
        if (!step(forward, query, s, found))
            return false;
    return true;
}

} // namespace corvanta::finder

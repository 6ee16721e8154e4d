#pragma once
#include "StoreSpan.h"

#include "store/NoLevel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvanta {

// The one rule by which the pane, the hover text and a dragged time bar's snap tell a change: a
// value record changes its source only where it writes a level other than the one the source holds
// just before it. A source's first value follows no level and changes it; a value that writes the
// level again, as dump tools and per-sample writers do, ends no level and begins none, and so is
// no change of a bus either.
inline bool writesChange(std::uint8_t held, std::uint8_t written) {
    return written != held;
}

// The levels a set of sources hold as of a time record of a store. The sources are known by their
// places 0..n-1: a PlaceOf maps a source id to its place, or to a negative value for a source
// outside the set (SourceTable::ordinal, SourcePlaces).
class HeldLevels {
public:
    // How far walkBack looks: far enough for each source's level, or on to the record that began it.
    enum class Depth { Level, Began };

    // `places` sources, none with a level.
    explicit HeldLevels(std::size_t places) : m_state(places, Unseen), m_level(places, NoLevel) {}

    std::size_t size() const { return m_state.size(); }
    bool known(std::size_t place) const { return m_state[place] != Unseen; }
    // NoLevel for a source without a value up to the record.
    std::uint8_t level(std::size_t place) const { return m_level[place]; }
    const std::uint8_t* levels() const { return m_level.data(); }
    // After a walk to Depth::Began: the time of the record that began the source's level.
    std::int64_t began(std::size_t place) const { return m_began[place]; }
    // After a walk to Depth::Began: the latest time at which one of the sources began its level,
    // that is the last record up to the walk's start that changed one of them; false when none
    // has a level.
    bool latestBegan(std::int64_t& time) const {
        bool found = false;
        for (std::size_t p = 0; p < m_state.size(); ++p)
            if (m_state[p] != Unseen) {
                time = found ? std::max(time, m_began[p]) : m_began[p];
                found = true;
            }
        return found;
    }

    // The levels as replaying records 0..k in order leaves them. Walks backwards from record k
    // once: to Depth::Level until every source has been met, to Depth::Began until each meets an
    // earlier value of another level (or the walk passes record 0), one record before the oldest
    // level still in force. A k below 0 leaves every source without a level.
    template <class PlaceOf>
    void walkBack(const ValueChangeStore& s, std::int64_t k, const PlaceOf& placeOf, Depth depth) {
        if (depth == Depth::Began)
            m_began.resize(m_state.size());
        std::size_t remaining = m_state.size();
        for (std::int64_t r = k; r >= 0 && remaining > 0; --r) {
            const ValueSpan span = valuesOf(s, r);
            const std::int64_t t = s.ChangeTime[r];
            for (std::int64_t v = span.last - 1; v >= span.first; --v) {
                const std::int64_t place = placeOf(s.ValueSourceId[v]);
                if (place < 0)
                    continue;
                const auto p = static_cast<std::size_t>(place);
                const std::uint8_t written = s.ValueLevel[v];
                if (m_state[p] == Unseen) {
                    m_state[p] = InLevel;
                    m_level[p] = written;
                    if (depth == Depth::Level) {
                        if (--remaining == 0)
                            break;
                    } else {
                        m_began[p] = t;
                    }
                } else if (depth == Depth::Began && m_state[p] == InLevel) {
                    // The source held `written` when the later value was written.
                    if (!writesChange(written, m_level[p])) {
                        m_began[p] = t;
                    } else {
                        m_state[p] = Settled;
                        if (--remaining == 0)
                            break;
                    }
                }
            }
        }
    }

private:
    enum : char { Unseen, InLevel, Settled };
    std::vector<char> m_state;
    std::vector<std::uint8_t> m_level;
    std::vector<std::int64_t> m_began; // sized by a walk to Depth::Began
};

// Scans the time records from `from` up to timeCount - 1 in store order and calls
// changed(place, record) for each value of a source of the set that writes a change from the level
// `held[place]` holds (NoLevel: none); the held levels are not moved on. The scan ends where
// changed returns true: its record is the result, timeCount when the scan ran out.
template <class PlaceOf, class Changed>
std::int64_t scanChanges(const ValueChangeStore& s, std::int64_t from, std::int64_t timeCount, const PlaceOf& placeOf,
                         const std::uint8_t* held, Changed&& changed) {
    for (std::int64_t r = from < 0 ? 0 : from; r < timeCount; ++r) {
        const ValueSpan span = valuesOf(s, r);
        for (std::int64_t v = span.first; v < span.last; ++v) {
            const std::int64_t place = placeOf(s.ValueSourceId[v]);
            if (place < 0 || !writesChange(held[place], s.ValueLevel[v]))
                continue;
            if (changed(static_cast<std::size_t>(place), r))
                return r;
        }
    }
    return timeCount;
}

// The first time record from `from` that changes a source of the set from its held level;
// timeCount when none does.
template <class PlaceOf>
std::int64_t firstChange(const ValueChangeStore& s, std::int64_t from, std::int64_t timeCount, const PlaceOf& placeOf,
                         const std::uint8_t* held) {
    return scanChanges(s, from, timeCount, placeOf, held, [](std::size_t, std::int64_t) { return true; });
}

} // namespace corvanta

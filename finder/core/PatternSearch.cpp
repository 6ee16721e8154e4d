#include "PatternSearch.h"

#include "BusBitPlaces.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "kernel/Event.h"
#include "kit/SignalLabel.h"
#include "kit/WaitDispatch.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "text/PatternText.h"

#include <algorithm>
#include <limits>

namespace corvanta::finder {

namespace {

// The value records a reader may touch: never beyond what was written or what the store holds.
std::int64_t valueLimit(const ValueChangeStore& store) {
    return std::clamp<std::int64_t>(store.ValueCount, 0, ValueChangeStore::ValueSlots);
}

// Hands a time on to a record: it searches after it, with its results cleared.
void passWindow(FinderSetValue& record, std::int64_t time) {
    record.nSearchArg = 1;
    record.llWindowStart = time;
    record.llMatchStart = 0;
    record.llMatchEnd = 0;
    record.bFound = 0;
    record.nLoopPass = 0;
}

void passToNext(ConditionList& list, int index, std::int64_t time) {
    if (index + 1 < list.size())
        passWindow(list[index + 1], time);
}

// The list index of a loop's step: steps are counted from 1 over the records outside groups.
int stepIndex(const ConditionList& list, int step) {
    if (step < 1)
        return -1;
    int counted = 0;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].nGroupRole != RoleMember && ++counted == step)
            return i;
    return -1;
}

bool timeHolds(int op, std::int64_t gap, std::int64_t a, std::int64_t b) {
    switch (op) {
    case OpGreater:
        return gap > a;
    case OpLess:
        return gap < a;
    case OpEqual:
        return gap == a;
    case OpGreaterEqual:
        return gap >= a;
    case OpLessEqual:
        return gap <= a;
    case OpNotEqual:
        return gap != a;
    case OpBetween:
        return gap >= a && gap <= b;
    case OpOutside:
        return gap < a || gap > b;
    case OpEither:
        return gap == a || gap == b;
    default:
        return false;
    }
}

bool busHolds(int op, int c1, int c2) {
    switch (op) {
    case OpGreater:
        return c1 > 0;
    case OpLess:
        return c1 < 0;
    case OpEqual:
        return c1 == 0;
    case OpGreaterEqual:
        return c1 >= 0;
    case OpLessEqual:
        return c1 <= 0;
    case OpNotEqual:
        return c1 != 0;
    case OpBetween:
        return c1 >= 0 && c2 <= 0;
    case OpOutside:
        return c1 < 0 || c2 > 0;
    case OpEither:
        return c1 == 0 || c2 == 0;
    default:
        return false;
    }
}

// Where the recording ends: a stretch still holding there ends there.
std::int64_t recordingEnd(const ValueChangeStore& store, std::int64_t count) {
    return count > 0 ? std::max(store.EndTime, store.ChangeTime[count - 1]) : store.EndTime;
}

bool holdsAStretch(int type) {
    return type == TypeHigh || type == TypeLow || type == TypeBusValue;
}

// The first record that searches something: the step whose next occurrence a sequence is tried
// again from.
bool searchesSomething(const FinderSetValue& record) {
    return (record.nFindType >= TypeRise && record.nFindType <= TypeBusValue) || record.nFindType == TypeGroup;
}

// Whether a group member's match holds at t: a level or bus value over [start, end), through its
// end when it held to the end of the recording; an edge at its time.
inline bool holdsAt(const FinderSetValue& r, bool toTheEnd, std::int64_t t) {
    if (t < r.llMatchStart || t > r.llMatchEnd)
        return false;
    // At its end: an edge holds at its instant, a stretch only when nothing ended it there.
    return t < r.llMatchEnd || !holdsAStretch(r.nFindType) || toTheEnd;
}

bool listsLabel(const SharedMemControlHandle& handle, const SignalLabel* label) {
    const auto& labels = handle.SignalLabelArray;
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

} // namespace

PatternSearch::PatternSearch() = default;

PatternSearch::PatternSearch(Options options) : m_options(options) {}

PatternSearch::~PatternSearch() {
    release();
}

void PatternSearch::release() {
    for (SharedMemControlHandle* handle : m_held)
        StoreHandOver::releaseAfterRead(handle);
    m_held.clear();
    m_borrowed.clear(); // the display gives these back itself
    m_matches.clear();
    m_known = {};
    m_loops.clear();
}

bool PatternSearch::had(const SharedMemControlHandle* handle) const {
    return std::find(m_held.begin(), m_held.end(), handle) != m_held.end() ||
           std::find(m_borrowed.begin(), m_borrowed.end(), handle) != m_borrowed.end();
}

bool PatternSearch::tryStore(SharedMemControlHandle* handle, int sliceMs, bool& borrowed) {
    borrowed = false;
    if (m_options.heldForDrawing && m_options.heldForDrawing(handle)) {
        borrowed = true;
        return true;
    }
    // A store whose last capture is announced but not yet drawn (Done not set) is given back at
    // once, so that the display can draw it while the messages flow.
    if (!handle->hExecEvent || !handle->hDoneEvent || !handle->hExecEvent->wait(sliceMs))
        return false;
    if (handle->hDoneEvent->wait(0)) {
        m_held.push_back(handle);
        return true;
    }
    handle->hExecEvent->set();
    return false;
}

bool PatternSearch::take(SharedMemControlHandle* handle) {
    if (had(handle))
        return true;
    // Each try waits a slice for Exec (no wait at all without storeWaitMs). Messages are handled
    // between the tries only while no store is read as the display holds it: handling one could
    // let the display give that store back to its device.
    const int waitMs = m_borrowed.empty() ? std::max(m_options.storeWaitMs, 0) : 0;
    bool borrowed = false;
    if (!waitDispatching([&](int sliceMs) { return tryStore(handle, sliceMs, borrowed); }, waitMs))
        return false;
    if (borrowed)
        m_borrowed.push_back(handle);
    return true;
}

bool PatternSearch::takeAll(const ConditionList& list) {
    std::vector<std::pair<SharedMemControlHandle*, int>> devices; // with their indexes
    for (int i = 0; i < list.size(); ++i) {
        const FinderSetValue& record = list[i];
        SharedMemControlHandle* handle = record.pSignal ? GetDevicePtr(record.nDeviceIndex) : nullptr;
        if (handle && listsLabel(*handle, record.pSignal) && !had(handle) &&
            std::none_of(devices.begin(), devices.end(), [handle](const auto& d) { return d.first == handle; }))
            devices.emplace_back(handle, record.nDeviceIndex);
    }
    if (devices.empty())
        return true;
    if (!m_borrowed.empty()) {
        // No message may be handled now: one try for each store.
        for (const auto& [handle, index] : devices)
            if (!take(handle)) {
                m_busyDevice = index;
                return false;
            }
        return true;
    }
    // All in one try: a store the display holds for drawing counts only when every other store is
    // had in the same try, as the messages handled before the next try may end its drawing. Tokens
    // taken are kept meanwhile (their devices wait for this search).
    int missing = -1;
    std::vector<SharedMemControlHandle*> borrowing;
    const auto attempt = [&](int sliceMs) {
        borrowing.clear();
        for (const auto& [handle, index] : devices) {
            if (std::find(m_held.begin(), m_held.end(), handle) != m_held.end())
                continue;
            bool borrowed = false;
            if (!tryStore(handle, sliceMs, borrowed)) {
                missing = index;
                return false;
            }
            if (borrowed)
                borrowing.push_back(handle);
        }
        return true;
    };
    if (!waitDispatching(attempt, std::max(m_options.storeWaitMs, 0))) {
        m_busyDevice = missing;
        return false;
    }
    m_borrowed.insert(m_borrowed.end(), borrowing.begin(), borrowing.end());
    return true;
}

PatternSearch::Matches& PatternSearch::matchesOf(const FinderSetValue& record, const SharedMemControlHandle& handle,
                                                 const ValueChangeStore& store) {
    std::unique_ptr<Matches>& slot = m_matches[&record];
    if (!slot)
        slot = std::make_unique<Matches>();
    Matches& m = *slot;
    m_known[knownSlot(&record)] = {&record, &m};
    if (m.handle == &handle && m.store == &store && m.signal == record.pSignal && m.type == record.nFindType &&
        m.op == record.nOperator && m.value1 == record.strValue1 && m.value2 == record.strValue2 &&
        m.count == store.readableTimeCount() && m.limit == valueLimit(store) && m_options.keepReplay)
        return m;
    m = Matches{};
    m.handle = &handle;
    m.store = &store;
    m.signal = record.pSignal;
    m.type = record.nFindType;
    m.op = record.nOperator;
    m.value1 = record.strValue1;
    m.value2 = record.strValue2;
    m.count = store.readableTimeCount();
    m.limit = valueLimit(store);
    m.recordEnd = recordingEnd(store, m.count);
    // Room for about a match per time record, so that the list is never copied as it grows (only
    // what is written of it takes memory).
    m.list.reserve(static_cast<std::size_t>(m.count) + 1);
    m.bus = record.pSignal->IsBus;
    if (m.bus) {
        m.places =
            std::make_unique<BusBitPlaces>(handle.SignalLabelArray, record.pSignal, BusBitPlaces::Field::FirstBit);
        const int width = m.places->width();
        m.text.assign(static_cast<std::size_t>(width), '\0');
        // Edges to a level and level stretches never match a bus. Either edge compares no value,
        // so it is searched on a bus of any width; a bus value only where its limits can be
        // fitted to the bus's width.
        m.done = m.type != TypeEitherEdge && m.type != TypeBusValue;
        if (m.type == TypeBusValue) {
            m.limit1 = record.strValue1;
            m.limit2 = record.strValue2;
            m.above1 = FitBitsToWidth(m.limit1, width);
            m.above2 = FitBitsToWidth(m.limit2, width);
            m.done = static_cast<int>(m.limit1.size()) != width || static_cast<int>(m.limit2.size()) != width;
        }
    } else {
        m.done = m.type < TypeRise || m.type > TypeLow; // a bus value never matches a plain signal
    }
    return m;
}

bool PatternSearch::readOn(Matches& m) {
    if (m.done)
        return false;
    const ValueChangeStore& store = *m.store;
    const std::int32_t* ids = store.ValueSourceId;
    const std::uint8_t* levels = store.ValueLevel;
    const std::int64_t* times = store.ChangeTime;
    const std::int64_t* firsts = store.FirstValueIndex;
    const std::int64_t count = m.count;
    const std::int64_t limit = m.limit;
    const int type = m.type;
    const bool edge = type == TypeRise || type == TypeFall || type == TypeEitherEdge;
    // The reading's state in locals: the store's level bytes may alias anything the loop writes.
    bool seen = m.seen;
    bool inside = m.inside;
    std::int64_t insideStart = m.insideStart;
    bool completed = false;
    // A change at t to the signal's new level (the bus: to its new value), which matches or not.
    const auto changed = [&](std::int64_t t, bool first, bool matches) {
        if (edge) {
            if (!first && matches) {
                m.list.push_back({t, t});
                completed = true;
            }
            return;
        }
        if (inside) {
            m.list.push_back({insideStart, t}); // any change ends the stretch
            completed = true;
        }
        inside = matches;
        insideStart = t;
    };
    std::int64_t k = m.next;
    const std::int64_t from = k;
    // A few matches are read at a time: a search mostly wants the next one, and a sequence tried
    // again and again asks for those after it next, so one call's set-up serves them all.
    const std::size_t enough = m.list.size() + ReadAhead;
    if (!m.bus) {
        const std::int32_t source = m.signal->Source;
        const unsigned char wanted = type == TypeRise || type == TypeHigh ? '1' : '0';
        unsigned char level = m.level;
        for (; k < count && m.list.size() < enough; ++k) {
            const std::int64_t end = std::min(firsts[k + 1], limit);
            for (std::int64_t v = std::max<std::int64_t>(firsts[k], 0); v < end; ++v) {
                if (ids[v] != source)
                    continue;
                const unsigned char now = levels[v];
                if (seen && now == level)
                    continue; // the level the signal already has: no change
                const bool first = !seen;
                seen = true;
                level = now;
                changed(times[k], first, type == TypeEitherEdge || now == wanted);
            }
        }
        m.level = level;
    } else {
        std::string& text = m.text;
        for (; k < count && m.list.size() < enough; ++k) {
            const std::int64_t end = std::min(firsts[k + 1], limit);
            bool moved = false;
            for (std::int64_t v = std::max<std::int64_t>(firsts[k], 0); v < end; ++v) {
                const int place = m.places->place(ids[v]);
                if (place < 0)
                    continue;
                char& bit = text[static_cast<std::size_t>(place)];
                const char now = static_cast<char>(levels[v]);
                moved |= bit != now;
                bit = now;
            }
            if (!moved)
                continue; // the bus's value as it was: no change
            const bool first = !seen;
            seen = true;
            const bool matches = type == TypeEitherEdge || busHolds(m.op, compareBusText(text, m.limit1, m.above1),
                                                                    compareBusText(text, m.limit2, m.above2));
            changed(times[k], first, matches);
        }
    }
    m.next = k;
    m_recordsRead += k - from;
    m.seen = seen;
    if (k >= count && !completed) {
        m.done = true;
        if (inside) { // still holding where the recording ends
            m.list.push_back({insideStart, std::max(m.recordEnd, insideStart)});
            m.lastToTheEnd = true;
            completed = true;
        }
        inside = false;
    }
    m.inside = inside;
    m.insideStart = insideStart;
    return completed;
}

SearchResult PatternSearch::findNextChange(FinderSetValue& record) {
    ++m_find;
    return search(record, false);
}

SearchResult PatternSearch::search(FinderSetValue& record, bool holdAtWindow, bool* heldToTheEnd,
                                   MemberMatch* nextAfter) {
    Matches* matches = nullptr;
    // A record is looked at once in each find: its device, its signal on the device's list, the
    // store taken. Nothing changes them before the find ends (no message is handled once every
    // store it reads is had).
    if (const Known& known = m_known[knownSlot(&record)];
        known.record == &record && known.matches->checked == m_find && m_options.keepReplay) {
        matches = known.matches;
    } else {
        SharedMemControlHandle* handle = GetDevicePtr(record.nDeviceIndex);
        if (!handle || !record.pSignal || !listsLabel(*handle, record.pSignal))
            return SearchResult::NoDeviceOrSignal;
        if (!take(handle)) {
            m_busyDevice = record.nDeviceIndex;
            return SearchResult::StoreBusy;
        }
        if (handle->pSharedMem) {
            matches = &matchesOf(record, *handle, *handle->pSharedMem);
            matches->checked = m_find;
        }
    }
    bool found = false;
    bool toTheEnd = false;
    if (matches) {
        Matches& m = *matches;
        const std::int64_t window = record.llWindowStart;
        const bool hold = holdAtWindow && holdsAStretch(record.nFindType);
        // Every match that begins up to the window is read, and the first one after it (or, when
        // one may hold there, the one that does).
        const bool stopAtHeld = hold && !nextAfter;
        for (;;) {
            if (!m.list.empty()) {
                const Match& last = m.list.back();
                if (last.start > window || (stopAtHeld && window < last.end))
                    break;
            }
            if (!readOn(m))
                break;
        }
        // The first match after the window: most often where one of the last answers stood, or
        // just after it.
        const std::size_t size = m.list.size();
        const auto firstAfterAt = [&](std::size_t at) {
            return at <= size && (at == size || m.list[at].start > window) &&
                   (at == 0 || m.list[at - 1].start <= window);
        };
        std::size_t at = size + 1;
        for (std::size_t h = 0; h < Matches::HintCount && at > size; ++h)
            for (std::size_t near = m.hints[h]; near <= m.hints[h] + 1; ++near)
                if (firstAfterAt(near)) {
                    at = m.hints[h] = near;
                    break;
                }
        if (at > size) {
            at = static_cast<std::size_t>(std::upper_bound(m.list.begin(), m.list.end(), window,
                                                           [](std::int64_t w, const Match& x) { return w < x.start; }) -
                                          m.list.begin());
            m.hints[m.nextHint] = at;
            m.nextHint = (m.nextHint + 1) % Matches::HintCount;
        }
        if (hold && at > 0 && window < m.list[at - 1].end) {
            const Match& x = m.list[at - 1]; // holding at the window: it counts, with the start it had
            record.llMatchStart = x.start;
            record.llMatchEnd = x.end;
            toTheEnd = at == size && m.lastToTheEnd;
            found = true;
        } else if (at < size) {
            const Match& x = m.list[at];
            record.llMatchStart = record.llWindowStart = x.start;
            record.llMatchEnd = x.end;
            toTheEnd = at + 1 == size && m.lastToTheEnd;
            found = true;
        }
        if (nextAfter) {
            nextAfter->found = at < size;
            if (at < size)
                *nextAfter = {m.list[at].start, m.list[at].end, at + 1 == size && m.lastToTheEnd, true};
        }
    }
    if (heldToTheEnd)
        *heldToTheEnd = found && toTheEnd;
    record.bFound = found ? 1 : 0;
    return found ? SearchResult::Found : SearchResult::NotFound;
}

SearchResult PatternSearch::sweepGroup(ConditionList& list, int first, int last, std::int64_t window, int strict) {
    const auto at = [first](int m) { return static_cast<std::size_t>(m - first); };
    for (int i = first; i < last; ++i) {
        // Every member's first match is known: that which held at the window (or began first after
        // it), the strict member's first one that began after it.
        FinderSetValue& member = list[i];
        const MemberMatch& known = i == strict ? m_nextAfter[at(i)] : m_heldAt[at(i)];
        member.llWindowStart = i == strict ? known.start : window;
        member.llMatchStart = known.start;
        member.llMatchEnd = known.end;
        member.nLoopPass = 0;
        member.bFound = 1;
        m_toTheEnd[at(i)] = known.toTheEnd;
    }
    // Two members hold together when both hold at the later of their starts (intervals meet
    // exactly there), and all do when every two do: at the latest start. Each member's matches
    // before the one it has cannot be part of the group (that is why it moved past them), so the
    // group's time lies at or after every member's start: a member that does not hold at the later
    // start t of a pair moves on to its first match that holds at t or begins after it (a level at
    // t, an edge at t or after), never one at a time.
    const auto holds = [&](int q, int m) {
        const std::int64_t t = std::max(list[q].llMatchStart, list[m].llMatchStart);
        return holdsAt(list[q], m_toTheEnd[at(q)], t) && holdsAt(list[m], m_toTheEnd[at(m)], t);
    };
    int i = first;
    while (i < last) {
        FinderSetValue& member = list[i];
        if (!member.bFound) {
            bool held = false;
            const SearchResult result = search(member, true, &held);
            if (result != SearchResult::Found)
                return result;
            m_toTheEnd[at(i)] = held;
        }
        int moved = -1;
        for (int q = i - 1; q >= first; --q) {
            if (holds(q, i))
                continue;
            const std::int64_t t = std::max(list[q].llMatchStart, member.llMatchStart);
            moved = holdsAt(list[q], m_toTheEnd[at(q)], t) ? i : q;
            FinderSetValue& behind = list[moved];
            behind.llWindowStart = holdsAStretch(behind.nFindType) || t == std::numeric_limits<std::int64_t>::min()
                                       ? t
                                       : t - 1; // an edge at t counts
            behind.bFound = 0;
            break;
        }
        i = moved < 0 ? i + 1 : moved;
    }
    // Every member was last compared with all the members before it after their last move: every
    // two hold together.
    return SearchResult::Found;
}

namespace {

// The first time all members [first, last) hold together, once every two of them do: the latest
// member start (where intervals meet pairwise, they all hold from the latest start on).
std::int64_t groupTime(const ConditionList& list, int first, int last) {
    std::int64_t time = list[first].llMatchStart;
    for (int m = first + 1; m < last; ++m)
        time = std::max(time, list[m].llMatchStart);
    return time;
}

} // namespace

SearchResult PatternSearch::groupSearch(ConditionList& list, int& index) {
    const int n = list.size();
    FinderSetValue& group = list[index];
    const std::int64_t window = group.llWindowStart;
    const int first = index + 1;
    int last = first;
    while (last < n && list[last].nGroupRole == RoleMember && list[last].nGroupIndex == index)
        ++last;
    if (first == last)
        return SearchResult::NotFound; // a group without members never holds
    // Each member's first match from the window (a level or bus value that holds there counts,
    // with the start it had), and its first that begins after the window.
    const auto members = static_cast<std::size_t>(last - first);
    if (m_heldAt.size() < members) {
        m_heldAt.resize(members);
        m_nextAfter.resize(members);
        m_toTheEnd.resize(members);
    }
    bool allHeld = true;
    for (int m = first; m < last; ++m) {
        FinderSetValue& member = list[m];
        passWindow(member, window);
        const auto at = static_cast<std::size_t>(m - first);
        bool held = false;
        const SearchResult result = search(member, true, &held, &m_nextAfter[at]);
        if (result != SearchResult::Found)
            return result;
        m_heldAt[at] = {member.llMatchStart, member.llMatchEnd, held, true};
        allHeld = allHeld && member.llMatchStart <= window;
    }
    std::int64_t time = window;
    if (!allHeld) {
        const SearchResult result = sweepGroup(list, first, last, window, -1);
        if (result != SearchResult::Found)
            return result;
        time = groupTime(list, first, last);
    } else {
        // Every member already held at the window: the group began before it. It occurs again
        // where one member begins while the others hold, the earliest such time of any member
        // (the first member of a tie). With that member beginning after the window the group
        // comes no earlier than its next beginning, so the members are tried in the order of
        // their next beginnings, until no later one can come first.
        m_candidates.clear();
        for (int strict = first; strict < last; ++strict) {
            const MemberMatch& next = m_nextAfter[static_cast<std::size_t>(strict - first)];
            if (next.found)
                m_candidates.emplace_back(next.start, strict);
        }
        std::sort(m_candidates.begin(), m_candidates.end());
        int best = -1;
        int ran = -1; // whose sweep the members' matches now hold
        for (const auto& [next, strict] : m_candidates) {
            if (best >= 0 && (next > time || (next == time && strict > best)))
                break;
            const SearchResult result = sweepGroup(list, first, last, window, strict);
            ran = strict;
            if (result == SearchResult::NotFound)
                continue;
            if (result != SearchResult::Found)
                return result;
            const std::int64_t t = groupTime(list, first, last);
            if (best < 0 || t < time || (t == time && strict < best)) {
                best = strict;
                time = t;
            }
        }
        if (best < 0)
            return SearchResult::NotFound;
        if (best != ran && sweepGroup(list, first, last, window, best) != SearchResult::Found)
            return SearchResult::NotFound; // the members' matches of the best time, again
    }
    group.llWindowStart = group.llMatchStart = time;
    group.bFound = 1;
    if (last < n)
        passWindow(list[last], time);
    index = last;
    return SearchResult::Found;
}

SearchResult PatternSearch::findPattern(ConditionList& list, int searchArgument, std::int64_t& from, std::int64_t& to) {
    m_loops.clear(); // the list may have changed since the last call
    ++m_find;
    return findFrom(list, searchArgument, from, to);
}

SearchResult PatternSearch::findFrom(ConditionList& list, int searchArgument, std::int64_t& from, std::int64_t& to) {
    const int n = list.size();
    if (n == 0)
        return SearchResult::NotFound;
    if (m_takenAll != m_find) {
        if (!takeAll(list))
            return SearchResult::StoreBusy;
        m_takenAll = m_find; // a walk through the matches before a place tries the sequence again and again
    }
    std::int64_t start = from;
    for (;;) {
        std::int64_t firstStart = start;
        SearchResult result = runSteps(list, searchArgument, start, firstStart);
        if (result != SearchResult::Found)
            return result; // a step that no longer occurs does not occur after a later start either
        result = checkTimes(list);
        if (result == SearchResult::Found)
            break;
        if (result != SearchResult::NotFound || firstStart <= start)
            return result;
        // A time condition failed on this occurrence: the sequence is tried again from the next
        // occurrence of its first step.
        start = firstStart;
    }
    for (int j = n - 1; j >= 0; --j) {
        if (list[j].nGroupRole == RoleMember || list[j].nFindType < 0 || list[j].nFindType >= ConditionTypeCount)
            continue; // a member's result is its group's; a record of no known type found nothing
        from = list[j].llWindowStart;
        to = list[j].llMatchStart;
        return SearchResult::Found;
    }
    return SearchResult::NotFound;
}

SearchResult PatternSearch::runSteps(ConditionList& list, int searchArgument, std::int64_t start,
                                     std::int64_t& firstStart) {
    const int n = list.size();
    FinderSetValue& head = list[0];
    head.nSearchArg = searchArgument;
    head.llWindowStart = start;
    head.llMatchStart = head.llMatchEnd = 0;
    head.bFound = 0;
    for (int i = 0; i < n; ++i)
        list[i].nLoopPass = 0;
    return runRange(list, 0, n, &firstStart);
}

SearchResult PatternSearch::runRange(ConditionList& list, int begin, int end, std::int64_t* firstStart) {
    bool anchored = firstStart == nullptr;
    const auto anchor = [&](const FinderSetValue& record) {
        if (!anchored && searchesSomething(record)) {
            anchored = true;
            *firstStart = record.llMatchStart;
        }
    };
    int c = begin;
    while (c < end) {
        FinderSetValue& record = list[c];
        switch (record.nFindType) {
        case TypeRise:
        case TypeFall:
        case TypeEitherEdge:
        case TypeHigh:
        case TypeLow:
        case TypeBusValue: {
            const SearchResult result = search(record, false);
            if (result != SearchResult::Found)
                return result;
            anchor(record);
            passToNext(list, c, record.llWindowStart);
            ++c;
            break;
        }
        case TypeLoop: {
            const SearchResult result = runLoop(list, c);
            if (result != SearchResult::Found)
                return result;
            ++c;
            break;
        }
        case TypeGroup: {
            const int at = c;
            const SearchResult result = groupSearch(list, c);
            if (result != SearchResult::Found)
                return result;
            anchor(list[at]);
            break;
        }
        case TypeTime: // checked at the end; the step after it searches from the same window
            passToNext(list, c, record.llWindowStart);
            ++c;
            break;
        default: // a record of no known type searches nothing: the next step searches from its window
            record.llMatchStart = record.llMatchEnd = record.llWindowStart;
            passToNext(list, c, record.llWindowStart);
            ++c;
            break;
        }
    }
    return SearchResult::Found;
}

SearchResult PatternSearch::loopPass(ConditionList& list, int target, int loop, std::int64_t window,
                                     std::int64_t& next) {
    passWindow(list[target], window);
    const SearchResult result = runRange(list, target, loop, nullptr);
    if (result != SearchResult::Found)
        return result;
    next = list[loop].llWindowStart;
    // A repetition that does not move on (the looped steps search nothing) would run its count
    // down in place.
    return next > window ? SearchResult::Found : SearchResult::Incomplete;
}

bool PatternSearch::LoopChains::find(std::int64_t window, std::size_t& chain, std::size_t& index) const {
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const auto it = std::lower_bound(chains[c].begin(), chains[c].end(), window);
        if (it != chains[c].end() && *it == window) {
            chain = c;
            index = static_cast<std::size_t>(it - chains[c].begin());
            return true;
        }
    }
    return false;
}

SearchResult PatternSearch::runLoop(ConditionList& list, int index) {
    // Chains kept per loop: windows off every chain start one of their own, the oldest given up
    // beyond these.
    constexpr std::size_t MostChains = 8;
    FinderSetValue& record = list[index];
    const int target = stepIndex(list, record.nLoopStep);
    if (target < 0 || target >= index)
        return SearchResult::Incomplete;
    const int count = record.nLoopCount;
    if (count > 0) {
        LoopChains& known = m_loops[&record];
        if (known.target != target || known.count != count) {
            known = LoopChains{};
            known.target = target;
            known.count = count;
        }
        // Where the loop's window v stands: most often just after where the last try's stood.
        const std::int64_t v = record.llWindowStart;
        std::size_t c = known.lastChain, at = known.lastIndex + 1;
        if (c >= known.chains.size() || at >= known.chains[c].size() || known.chains[c][at] != v) {
            if (!known.find(v, c, at)) {
                if (known.chains.size() == MostChains)
                    known.chains.erase(known.chains.begin());
                known.chains.push_back({v});
                c = known.chains.size() - 1;
                at = 0;
            }
        }
        // Windows further back than a whole count are given up: the tries of a sequence move on,
        // so the chain stays about two counts long.
        if (at > static_cast<std::size_t>(count)) {
            std::vector<std::int64_t>& chain = known.chains[c];
            chain.erase(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(at));
            at = 0;
        }
        known.lastChain = c;
        known.lastIndex = at;
        // The chain up to the last repetition's window, and one further: the last repetition.
        const std::size_t lastFrom = at + static_cast<std::size_t>(count) - 1;
        bool ranLast = false; // the last pass run was the last repetition
        while (known.chains[c].size() <= lastFrom + 1) {
            const std::int64_t from = known.chains[c].back();
            std::size_t other = 0, place = 0;
            if (known.chains[c].size() <= lastFrom && known.find(from, other, place) && other != c &&
                place + 1 < known.chains[other].size()) {
                // Another chain met this window before and knows where it leads.
                known.chains[c].push_back(known.chains[other][place + 1]);
                continue;
            }
            std::int64_t next = 0;
            if (const SearchResult result = loopPass(list, target, index, from, next); result != SearchResult::Found)
                return result;
            known.chains[c].push_back(next);
            ranLast = known.chains[c].size() == lastFrom + 2;
        }
        if (!ranLast) {
            // The last repetition is run again: the looped steps keep its matches.
            std::int64_t next = 0;
            if (const SearchResult result = loopPass(list, target, index, known.chains[c][lastFrom], next);
                result != SearchResult::Found)
                return result;
        }
        record.nLoopPass = count;
    }
    record.llMatchStart = record.llMatchEnd = record.llWindowStart;
    record.bFound = 1;
    passToNext(list, index, record.llWindowStart);
    return SearchResult::Found;
}

SearchResult PatternSearch::checkTimes(const ConditionList& list) {
    // Time conditions: the gap between the match starts of the nearest searched neighbours. One
    // without a neighbour on either side cannot be checked at all. A group before it counts from
    // its time, the instant from which all its members hold (its last member is what stands just
    // before the time condition in the list), as a group after it does. Where they stand is found
    // once in each find: a sequence is tried again and again.
    const int n = list.size();
    if (m_timesFind != m_find) {
        m_timesFind = m_find;
        m_times.clear();
        m_timesIncomplete = false;
        for (int j = 0; j < n; ++j) {
            if (list[j].nFindType != TypeTime)
                continue;
            int before = j - 1;
            while (before >= 0 && list[before].nFindType == TypeTime)
                --before;
            int after = j + 1;
            while (after < n && list[after].nFindType == TypeTime)
                ++after;
            if (before < 0 || after >= n) {
                m_timesIncomplete = true;
                break;
            }
            const FinderSetValue& record = list[before];
            const int group = record.nGroupIndex;
            if (record.nGroupRole == RoleMember && group >= 0 && group < before && list[group].nFindType == TypeGroup)
                before = group;
            m_times.push_back({j, before, after});
        }
    }
    if (m_timesIncomplete)
        return SearchResult::Incomplete;
    for (const TimeCheck& check : m_times) {
        const FinderSetValue& time = list[check.time];
        // A neighbour that matched nothing (a record of no known type hands its window on) leaves
        // its start at the end of the time line: no gap to it is a gap any condition names.
        std::int64_t gap = 0;
        if (__builtin_sub_overflow(list[check.after].llMatchStart, list[check.before].llMatchStart, &gap) ||
            !timeHolds(time.nOperator, gap, time.llTimeValue1, time.llTimeValue2))
            return SearchResult::NotFound;
    }
    return SearchResult::Found;
}

SearchResult PatternSearch::findPatternBefore(ConditionList& list, std::int64_t before, std::int64_t& from,
                                              std::int64_t& to) {
    m_loops.clear();
    ++m_find;
    if (list.size() > 0) {
        if (!takeAll(list))
            return SearchResult::StoreBusy; // the searches below all read the same captures
        m_takenAll = m_find;
    }
    std::int64_t start = std::numeric_limits<std::int64_t>::min();
    bool have = false;
    std::int64_t bestFrom = 0, bestTo = 0;
    for (;;) {
        std::int64_t nextFrom = start, nextTo = 0;
        const SearchResult result = findFrom(list, 1, nextFrom, nextTo);
        if (result != SearchResult::Found) {
            if (!have)
                return result;
            break;
        }
        if (nextTo >= before)
            break;
        have = true;
        bestFrom = nextFrom;
        bestTo = nextTo;
        if (nextFrom <= start)
            break; // the sequence did not move on: no later result can come
        start = nextFrom;
    }
    if (!have)
        return SearchResult::NotFound;
    from = bestFrom;
    to = bestTo;
    return SearchResult::Found;
}

} // namespace corvanta::finder

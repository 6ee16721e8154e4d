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

// The value records [begin, end) of time record k (which lies below readableTimeCount()).
inline void valueRange(const ValueChangeStore& store, std::int64_t k, std::int64_t limit, std::int64_t& begin,
                       std::int64_t& end) {
    begin = std::max<std::int64_t>(store.FirstValueIndex[k], 0);
    end = std::min(store.FirstValueIndex[k + 1], limit);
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
    m_replays.clear();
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

bool PatternSearch::Memo::answers(const FinderSetValue& record) const {
    return valid && type == record.nFindType && op == record.nOperator && value1 == record.strValue1 &&
           value2 == record.strValue2 && record.llWindowStart >= window && (!found || record.llWindowStart < start);
}

bool PatternSearch::Memo::apply(FinderSetValue& record, bool& heldToTheEnd) const {
    if (found) {
        record.llMatchStart = record.llWindowStart = start;
        record.llMatchEnd = end;
        heldToTheEnd = toTheEnd;
    }
    return found;
}

void PatternSearch::Memo::keep(const FinderSetValue& record, std::int64_t from, bool matched, bool heldToTheEnd) {
    valid = true;
    type = record.nFindType;
    op = record.nOperator;
    value1 = record.strValue1;
    value2 = record.strValue2;
    window = from;
    found = matched;
    start = record.llMatchStart;
    end = record.llMatchEnd;
    toTheEnd = heldToTheEnd;
}

PatternSearch::Replay* PatternSearch::replayOf(const FinderSetValue& record, const ValueChangeStore& store, Pass pass) {
    if (!m_options.keepReplay)
        return nullptr;
    const std::size_t base = static_cast<std::size_t>(m_loopDepth) * PassCount;
    if (m_replays.size() < base + PassCount)
        m_replays.resize(base + PassCount);
    auto& givens = m_replays[base + Given];
    Replay& replay = m_replays[base + pass][&record];
    if (replay.store != &store || replay.signal != record.pSignal || replay.window > record.llWindowStart) {
        // A member searched on from an earlier window again (a new group window) continues from
        // where its given windows stand, when that lies before.
        const auto given = givens.find(&record);
        if (pass == Onward && given != givens.end() && given->second.store == &store &&
            given->second.signal == record.pSignal && given->second.window <= record.llWindowStart) {
            replay = given->second;
            replay.memo = Memo{};
        } else {
            replay = Replay{};
            replay.store = &store;
            replay.signal = record.pSignal;
            replay.window = std::numeric_limits<std::int64_t>::min();
        }
    }
    return &replay;
}

SearchResult PatternSearch::findNextChange(FinderSetValue& record) {
    return search(record, false, Given);
}

SearchResult PatternSearch::search(FinderSetValue& record, bool holdAtWindow, Pass pass, bool* heldToTheEnd) {
    SharedMemControlHandle* handle = GetDevicePtr(record.nDeviceIndex);
    if (!handle || !record.pSignal || !listsLabel(*handle, record.pSignal))
        return SearchResult::NoDeviceOrSignal;
    if (!take(handle)) {
        m_busyDevice = record.nDeviceIndex;
        return SearchResult::StoreBusy;
    }
    bool found = false;
    bool toTheEnd = false;
    if (const ValueChangeStore* store = handle->pSharedMem) {
        Replay* replay = replayOf(record, *store, pass);
        const bool hold = holdAtWindow && holdsAStretch(record.nFindType);
        const std::int64_t window = record.llWindowStart;
        if (!hold && replay && replay->memo.answers(record)) {
            found = replay->memo.apply(record, toTheEnd);
        } else {
            found = record.pSignal->IsBus
                        ? searchBus(record, *handle, *store, replay, hold, toTheEnd)
                        : searchSignal(record, *store, record.pSignal->Source, replay, hold, toTheEnd);
            if (!hold && replay)
                replay->memo.keep(record, window, found, toTheEnd);
        }
    }
    if (heldToTheEnd)
        *heldToTheEnd = found && toTheEnd;
    record.bFound = found ? 1 : 0;
    return found ? SearchResult::Found : SearchResult::NotFound;
}

bool PatternSearch::searchSignal(FinderSetValue& record, const ValueChangeStore& store, int source, Replay* replay,
                                 bool holdAtWindow, bool& toTheEnd) {
    toTheEnd = false;
    const std::int64_t count = store.readableTimeCount();
    const std::int64_t limit = valueLimit(store);
    const std::int64_t window = record.llWindowStart;
    std::int64_t k = 0;
    unsigned char previous = 'c'; // not known yet
    bool seen = false;            // the signal had a value before: its first value is no edge
    std::int64_t since = 0;       // where the level at the window began
    if (replay && replay->window != std::numeric_limits<std::int64_t>::min()) {
        k = replay->next;
        previous = replay->level;
        seen = replay->seen;
        since = replay->since;
    }
    std::int64_t begin, end;
    for (; k < count && store.ChangeTime[k] <= window; ++k) {
        valueRange(store, k, limit, begin, end);
        for (std::int64_t v = begin; v < end; ++v)
            if (store.ValueSourceId[v] == source) {
                if (!seen || store.ValueLevel[v] != previous)
                    since = store.ChangeTime[k];
                previous = store.ValueLevel[v];
                seen = true;
            }
    }
    if (replay) {
        replay->window = window;
        replay->next = k;
        replay->level = previous;
        replay->seen = seen;
        replay->since = since;
    }

    const int type = record.nFindType;
    if (type < TypeRise || type > TypeLow)
        return false; // a bus value never matches a plain signal
    const unsigned char stretchLevel = type == TypeHigh ? '1' : '0';
    const std::int64_t recordEnd = recordingEnd(store, count);
    bool inside = false;
    if (holdAtWindow && (type == TypeHigh || type == TypeLow) && previous == stretchLevel && window < recordEnd) {
        inside = true; // holding at the window: it counts, with the start it had
        record.llMatchStart = since;
    }
    for (; k < count; ++k) {
        const std::int64_t t = store.ChangeTime[k];
        valueRange(store, k, limit, begin, end);
        for (std::int64_t v = begin; v < end; ++v) {
            if (store.ValueSourceId[v] != source)
                continue;
            const unsigned char level = store.ValueLevel[v];
            switch (type) {
            case TypeRise:
            case TypeFall:
            case TypeEitherEdge:
                if (seen && (type == TypeEitherEdge || level == (type == TypeRise ? '1' : '0'))) {
                    record.llMatchEnd = record.llMatchStart = record.llWindowStart = t;
                    return true;
                }
                break;
            default: // high or low stretch
                if (previous != stretchLevel && level == stretchLevel) {
                    inside = true;
                    record.llMatchStart = record.llWindowStart = t;
                } else if (inside && previous == stretchLevel && level != stretchLevel) {
                    record.llMatchEnd = t;
                    return true;
                }
                break;
            }
            previous = level;
            seen = true;
        }
    }
    if (inside) {
        record.llMatchEnd = std::max(recordEnd, record.llMatchStart); // still holding where the recording ends
        toTheEnd = true;
    }
    return inside;
}

bool PatternSearch::searchBus(FinderSetValue& record, const SharedMemControlHandle& handle,
                              const ValueChangeStore& store, Replay* replay, bool holdAtWindow, bool& toTheEnd) {
    toTheEnd = false;
    const SignalLabel* bus = record.pSignal;
    const int width = std::max(GetBusBitsSize(&handle, bus), 0);
    const BusBitPlaces places(handle.SignalLabelArray, bus, width, BusBitPlaces::Field::FirstBit);

    std::string limit1 = record.strValue1;
    std::string limit2 = record.strValue2;
    const bool above1 = FitBitsToWidth(limit1, width);
    const bool above2 = FitBitsToWidth(limit2, width);
    if (static_cast<int>(limit1.size()) != width || static_cast<int>(limit2.size()) != width)
        return false; // a width beyond what a bit text can be padded to

    const std::int64_t count = store.readableTimeCount();
    const std::int64_t limit = valueLimit(store);
    const std::int64_t window = record.llWindowStart;
    std::int64_t k = 0;
    std::string text(static_cast<std::size_t>(width), '\0');
    std::int64_t since = 0; // the bus's last change up to the window: where the value there began
    bool seen = false;      // a member had a value before: the bus's first value is no edge
    if (replay && replay->window != std::numeric_limits<std::int64_t>::min() && replay->busText.size() == text.size()) {
        k = replay->next;
        text = replay->busText;
        since = replay->since;
        seen = replay->seen;
    }
    // Applies the value records of time record k; true when one belonged to the bus.
    const auto apply = [&](std::int64_t at) {
        std::int64_t begin, end;
        valueRange(store, at, limit, begin, end);
        bool changed = false;
        for (std::int64_t v = begin; v < end; ++v) {
            const int place = places.place(store.ValueSourceId[v]);
            if (place == BusBitPlaces::NotMember)
                continue;
            changed = true;
            if (place >= 0)
                text[static_cast<std::size_t>(place)] = static_cast<char>(store.ValueLevel[v]);
        }
        return changed;
    };
    for (; k < count && store.ChangeTime[k] <= window; ++k)
        if (apply(k)) {
            since = store.ChangeTime[k];
            seen = true;
        }
    if (replay) {
        replay->window = window;
        replay->next = k;
        replay->busText = text;
        replay->since = since;
        replay->seen = seen;
    }

    const int type = record.nFindType;
    if (type != TypeEitherEdge && type != TypeBusValue)
        return false; // edges to a level and level stretches never match a bus
    const auto matches = [&] {
        return busHolds(record.nOperator, compareBusText(text, limit1, above1), compareBusText(text, limit2, above2));
    };
    const std::int64_t end = recordingEnd(store, count);
    bool inside = false;
    if (holdAtWindow && type == TypeBusValue && window < end && text.find('\0') == std::string::npos && matches()) {
        inside = true; // holding at the window: it counts, with the start it had
        record.llMatchStart = since;
    }
    for (; k < count; ++k) {
        if (!apply(k))
            continue;
        const bool first = !seen;
        seen = true;
        const std::int64_t t = store.ChangeTime[k];
        if (inside) {
            record.llMatchEnd = t; // any change of the bus ends the matched stretch
            return true;
        }
        if (type == TypeEitherEdge) {
            if (first)
                continue;
            record.llMatchEnd = record.llMatchStart = record.llWindowStart = t;
            return true;
        }
        if (matches()) {
            inside = true;
            record.llMatchStart = record.llWindowStart = t;
        }
    }
    if (inside) {
        record.llMatchEnd = std::max(end, record.llMatchStart); // still holding where the recording ends
        toTheEnd = true;
    }
    return inside;
}

bool PatternSearch::holdTogether(const FinderSetValue& a, bool aToTheEnd, const FinderSetValue& b, bool bToTheEnd) {
    // Intervals hold at a common instant exactly when both hold at the later of their starts.
    const std::int64_t t = std::max(a.llMatchStart, b.llMatchStart);
    const auto holdsAt = [t](const FinderSetValue& r, bool toTheEnd) {
        if (t < r.llMatchStart || t > r.llMatchEnd)
            return false;
        // At its end: an edge holds at its instant, a stretch only when nothing ended it there.
        return t < r.llMatchEnd || !holdsAStretch(r.nFindType) || toTheEnd;
    };
    return holdsAt(a, aToTheEnd) && holdsAt(b, bToTheEnd);
}

SearchResult PatternSearch::sweepGroup(ConditionList& list, int first, int last, std::int64_t window, int strict) {
    for (int i = first; i < last; ++i) {
        FinderSetValue& member = list[i];
        member.llWindowStart = window;
        member.llMatchStart = member.llMatchEnd = 0;
        member.nLoopPass = 0;
        member.bFound = 0;
    }
    // Each member is searched on until its match overlaps the others': a match that lies wholly
    // before another member's cannot be part of a common stretch, so that member moves on to its
    // next occurrence (searched from the start of its previous match; only its first search, from
    // the group's window, may take a stretch holding there).
    std::vector<bool> searched(static_cast<std::size_t>(last - first), false);
    std::vector<bool> toTheEnd(static_cast<std::size_t>(last - first), false); // their matches held to the end
    const auto holds = [&](int q, int m) {
        return holdTogether(list[q], toTheEnd[static_cast<std::size_t>(q - first)], list[m],
                            toTheEnd[static_cast<std::size_t>(m - first)]);
    };
    int i = first;
    while (i < last) {
        FinderSetValue& member = list[i];
        if (!member.bFound) {
            const auto at = static_cast<std::size_t>(i - first);
            const bool onward = searched[at];
            searched[at] = true;
            bool held = false;
            const SearchResult result = search(member, !onward && i != strict, onward ? Onward : Given, &held);
            if (result != SearchResult::Found)
                return result;
            toTheEnd[at] = held;
        }
        int moved = -1;
        for (int q = i - 1; q >= first; --q) {
            FinderSetValue& earlier = list[q];
            if (holds(q, i))
                continue;
            if (earlier.llMatchStart >= member.llMatchStart) {
                member.bFound = 0; // this member's match lies before the earlier member's
                moved = i;
            } else {
                earlier.bFound = 0; // the earlier member's match lies before this one's
                moved = q;
            }
            break;
        }
        if (moved < 0)
            ++i;
        else
            i = moved;
    }
    for (int m = first; m < last; ++m)
        for (int q = first; q < m; ++q)
            if (!holds(q, m))
                return SearchResult::NotFound;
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
    SearchResult result = sweepGroup(list, first, last, window, -1);
    if (result != SearchResult::Found)
        return result;
    std::int64_t time = groupTime(list, first, last);
    if (time <= window) {
        // Every member already held at the window: the group began before it. It occurs again
        // where one member begins while the others hold, the earliest such time of any member.
        int best = -1;
        for (int strict = first; strict < last; ++strict) {
            result = sweepGroup(list, first, last, window, strict);
            if (result == SearchResult::NotFound)
                continue;
            if (result != SearchResult::Found)
                return result;
            const std::int64_t t = groupTime(list, first, last);
            if (best < 0 || t < time) {
                best = strict;
                time = t;
            }
        }
        if (best < 0)
            return SearchResult::NotFound;
        if (best != last - 1 && sweepGroup(list, first, last, window, best) != SearchResult::Found)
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
    return findFrom(list, searchArgument, from, to);
}

SearchResult PatternSearch::findFrom(ConditionList& list, int searchArgument, std::int64_t& from, std::int64_t& to) {
    const int n = list.size();
    if (n == 0)
        return SearchResult::NotFound;
    if (!takeAll(list))
        return SearchResult::StoreBusy;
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
    m_loopDepth = 0;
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
            const SearchResult result = findNextChange(record);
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
    ++m_loopDepth;
    const SearchResult result = runRange(list, target, loop, nullptr);
    --m_loopDepth;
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
    // without a neighbour on either side cannot be checked at all.
    const int n = list.size();
    bool holds = true;
    for (int j = 0; j < n; ++j) {
        const FinderSetValue& time = list[j];
        if (time.nFindType != TypeTime)
            continue;
        int before = j - 1;
        while (before >= 0 && list[before].nFindType == TypeTime)
            --before;
        int after = j + 1;
        while (after < n && list[after].nFindType == TypeTime)
            ++after;
        if (before < 0 || after >= n)
            return SearchResult::Incomplete;
        // A neighbour that matched nothing (a record of no known type hands its window on) leaves
        // its start at the end of the time line: no gap to it is a gap any condition names.
        std::int64_t gap = 0;
        if (holds && (__builtin_sub_overflow(list[after].llMatchStart, list[before].llMatchStart, &gap) ||
                      !timeHolds(time.nOperator, gap, time.llTimeValue1, time.llTimeValue2)))
            holds = false;
    }
    return holds ? SearchResult::Found : SearchResult::NotFound;
}

SearchResult PatternSearch::findPatternBefore(ConditionList& list, std::int64_t before, std::int64_t& from,
                                              std::int64_t& to) {
    m_loops.clear();
    if (list.size() > 0 && !takeAll(list))
        return SearchResult::StoreBusy; // the searches below all read the same captures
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

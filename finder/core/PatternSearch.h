#pragma once
#include "ConditionList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct SharedMemControlHandle;
struct ValueChangeStore;

namespace corvanta::finder {

// How a search ended.
enum class SearchResult {
    Found,
    NotFound,         // the condition or sequence does not occur after the start
    StoreBusy,        // a device's store was being written or drawn (its events could not be taken)
    NoDeviceOrSignal, // a condition names no device, or a signal its device no longer has
    Incomplete,       // a loop or time condition that cannot be evaluated (no neighbour, no earlier step)
};

// The search over the devices' value-change stores: one condition (findNextChange) or a whole
// sequence (findPattern). Runs on the user-interface thread. A device's store is taken (its Exec
// and Done events) before its first condition is searched (a sequence takes the stores of all its
// devices before it searches anything) and given back (Done, then Exec) when the search object is
// released or destroyed. So a sequence is searched on one consistent capture, and a capture thread
// that wants the store meanwhile waits for the search to end. By default the events are taken with
// zero-time waits; with `storeWaitMs` the search waits that long for the stores with the thread's
// messages flowing (the display gives stores back on the window's thread), so a running
// instrument's store is had between two of its captures. A running instrument takes its store
// again as soon as the display has drawn it, so the search may also read a store while the display
// holds it for drawing (`heldForDrawing`): the capture is whole then and stays so until the display
// gives the store back, which it does only while the thread's messages are handled. Once it reads
// such a store the search handles no message until it is released.
//
// A condition must occur strictly after its record's llWindowStart. Each search replays the
// device's value records up to the window start to learn the levels there, then scans forward.
// While the object holds a store it remembers, per record, where its replay stood, so that the
// repeated searches of one find (group members searched again, loops, the matches before a place)
// replay only what lies between one window and the next: the results are the same as replaying
// from the first record every time.
class PatternSearch {
public:
    struct Options {
        // Off: every search replays from the store's first record (no remembered replay).
        bool keepReplay = true;
        // How long to wait for a store that a capture or a drawing holds; 0: no wait at all.
        int storeWaitMs = 0;
        // Whether the caller's display holds the device's store for drawing it (it holds the
        // store's token, and its device waits for it); such a store is read as it stands. Unset:
        // no store is ever so held.
        std::function<bool(const SharedMemControlHandle*)> heldForDrawing = {};
    };

    PatternSearch();
    explicit PatternSearch(Options options);
    ~PatternSearch();
    PatternSearch(const PatternSearch&) = delete;
    PatternSearch& operator=(const PatternSearch&) = delete;

    // Gives every store taken back and forgets the replay positions.
    void release();

    // The device whose store the last StoreBusy result could not have; -1 before any.
    int busyDevice() const { return m_busyDevice; }

    // Searches the record's edge, level or bus-value condition strictly after its llWindowStart.
    // Found: llMatchStart, llMatchEnd and llWindowStart hold the match. bFound becomes 1 or 0,
    // except when no device or signal is named or the store is busy (then it is left alone).
    SearchResult findNextChange(FinderSetValue& record);

    // Runs the sequence from `from` (exclusive): each condition after the previous one's match
    // start, groups as the first time all their members hold together, loops repeating earlier
    // steps, and time conditions checked against the match starts of their neighbours. A record of
    // no known type searches nothing: it hands the window it was given on (and counts as matched
    // there for the time conditions beside it), so every result lies after `from`. Found:
    // `from` gets the window of the last record of a known type outside a group (a loop record's
    // is the match it followed) and `to` its match start. `searchArgument` is kept in the first record only.
    SearchResult findPattern(ConditionList& list, int searchArgument, std::int64_t& from, std::int64_t& to);

    // The last result of the sequence whose `to` lies before `before`: what calling findPattern
    // from the smallest time, each call from the previous call's `from`, gives before the first
    // result at or after `before`. NotFound when there is none; StoreBusy or NoDeviceOrSignal
    // when the first call ends so.
    SearchResult findPatternBefore(ConditionList& list, std::int64_t before, std::int64_t& from, std::int64_t& to);

private:
    struct Replay {
        const ValueChangeStore* store = nullptr;
        const SignalLabel* signal = nullptr;
        std::int64_t window = 0; // the levels below are those after every record up to this time
        std::int64_t next = 0;   // the first time record after the window
        unsigned char level = 'c';
        std::string busText;
    };
    bool take(SharedMemControlHandle* handle);
    // Takes the stores of every device the list's conditions name (those that exist and still
    // list their signal) in one wait: none is read before all are had.
    bool takeAll(const ConditionList& list);
    bool had(const SharedMemControlHandle* handle) const;
    // One try at a store: its token (with Done set, waiting up to sliceMs for Exec), or the
    // display's hold for drawing. True, with `borrowed` set for the latter, when it is had.
    bool tryStore(SharedMemControlHandle* handle, int sliceMs, bool& borrowed);
    SearchResult groupSearch(ConditionList& list, int& index);
    bool searchSignal(FinderSetValue& record, const ValueChangeStore& store, int source, Replay* replay);
    bool searchBus(FinderSetValue& record, const SharedMemControlHandle& handle, const ValueChangeStore& store,
                   Replay* replay);
    Replay* replayOf(const FinderSetValue& record, const ValueChangeStore& store);

    Options m_options;
    std::vector<SharedMemControlHandle*> m_held;     // their tokens taken by this search
    std::vector<SharedMemControlHandle*> m_borrowed; // read as the display holds them for drawing
    int m_busyDevice = -1;
    std::unordered_map<const FinderSetValue*, Replay> m_replays;
};

} // namespace corvanta::finder

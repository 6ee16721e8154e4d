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
    // steps, and time conditions checked against the match starts of their neighbours. When a time
    // condition fails, the sequence is tried again from the next occurrence of its first step, until
    // one satisfies every time condition or a step no longer occurs. A record of no known type
    // searches nothing: it hands the window it was given on (and counts as matched there for the
    // time conditions beside it), so every result lies after `from`. Found: `from` gets the window
    // of the last record of a known type outside a group (a loop record's is the match it followed)
    // and `to` its match start. `searchArgument` is kept in the first record only.
    //
    // A level or bus value is a stretch from the change that begins it up to, not including, the
    // change that ends it [start, end), or through the end of the recording when it still holds
    // there; an edge holds at its instant. A signal's first value in the recording follows no level
    // and is no edge. A stretch already running at a step's window does not count for that step,
    // except inside a group: there a member that holds at the group's window counts too (its match
    // keeps the start it had), and the group occurs at the first time after its window at which a
    // member begins while all the others hold (so two edges of one record hold together, but a level
    // ends where the change that ends it begins).
    //
    // A loop's repetitions are remembered while the object holds the stores: a sequence tried again
    // from the next occurrence of its first step repeats the looped steps about once per try, not
    // once per repetition.
    SearchResult findPattern(ConditionList& list, int searchArgument, std::int64_t& from, std::int64_t& to);

    // The last result of the sequence whose `to` lies before `before`: what calling findPattern
    // from the smallest time, each call from the previous call's `from`, gives before the first
    // result at or after `before`. NotFound when there is none; StoreBusy or NoDeviceOrSignal
    // when the first call ends so.
    SearchResult findPatternBefore(ConditionList& list, std::int64_t before, std::int64_t& from, std::int64_t& to);

private:
    // The last search of a record from a window at which no stretch was let hold: a later search
    // from a window in [window, start) finds the same match, as nothing of the condition begins in
    // between; one that found nothing finds nothing from any later window either. So a sequence
    // tried again from each occurrence of its first step scans each step's records once.
    struct Memo {
        bool valid = false;
        int type = -1;
        int op = -1;
        std::string value1, value2;
        std::int64_t window = 0;
        bool found = false;
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool toTheEnd = false;
        bool answers(const FinderSetValue& record) const;
        bool apply(FinderSetValue& record, bool& heldToTheEnd) const;
        void keep(const FinderSetValue& record, std::int64_t from, bool matched, bool heldToTheEnd);
    };
    struct Replay {
        const ValueChangeStore* store = nullptr;
        const SignalLabel* signal = nullptr;
        std::int64_t window = 0; // the levels below are those after every record up to this time
        std::int64_t next = 0;   // the first time record after the window
        unsigned char level = 'c';
        bool seen = false;      // the signal (the bus: a member) had a value up to the window
        std::int64_t since = 0; // when the level (the bus: its value) last changed up to the window
        std::string busText;
        Memo memo;
    };
    // Which replay a search moves on: the one of the windows a record is given (they only grow
    // while a find runs), or the one of a group member searched on past its own matches (which
    // starts again from the given one at each new group window). Steps repeated by a loop have
    // replays of their own per loop depth: the windows of their repetitions grow from try to try
    // of a sequence, as the windows of its plain pass do, but lie far beyond them.
    enum Pass { Given, Onward, PassCount };
    // One loop record's repetitions. A repetition of its looped steps from a window w ends at the
    // loop record with a later window f(w), which depends on w alone while the stores are held, so
    // the windows met form chains w, f(w), f(f(w)), ...; a loop given v runs its last repetition
    // from the window count - 1 places after v on v's chain. Tries of a sequence from each next
    // occurrence of its first step give the loop windows further along one chain, so each try
    // adds about one repetition. Windows more than a count behind the last one met are given up,
    // and only the few latest chains are kept.
    struct LoopChains {
        int target = -1;
        int count = 0;
        std::vector<std::vector<std::int64_t>> chains; // each rising: w, f(w), f(f(w)), ...
        std::size_t lastChain = 0;                     // where the last loop window stood
        std::size_t lastIndex = 0;
        // The chain and place of a window, when one holds it.
        bool find(std::int64_t window, std::size_t& chain, std::size_t& index) const;
    };
    bool take(SharedMemControlHandle* handle);
    // Takes the stores of every device the list's conditions name (those that exist and still
    // list their signal) in one wait: none is read before all are had.
    bool takeAll(const ConditionList& list);
    bool had(const SharedMemControlHandle* handle) const;
    // One try at a store: its token (with Done set, waiting up to sliceMs for Exec), or the
    // display's hold for drawing. True, with `borrowed` set for the latter, when it is had.
    bool tryStore(SharedMemControlHandle* handle, int sliceMs, bool& borrowed);
    // One condition after its window; with `holdAtWindow` a level or bus value that holds at the
    // window counts from the window on.
    // `toTheEnd` (when given) tells whether the match is a stretch that held to the end of the
    // recording.
    SearchResult search(FinderSetValue& record, bool holdAtWindow, Pass pass, bool* toTheEnd = nullptr);
    // One pass of the sequence from `start`, every step searched after the one before it;
    // `firstStart` gets the match start of the first step that searched something.
    SearchResult runSteps(ConditionList& list, int searchArgument, std::int64_t start, std::int64_t& firstStart);
    // Runs the records [begin, end), the first having been given its window; `firstStart` (when
    // not null) gets the match start of the first record that searched something.
    SearchResult runRange(ConditionList& list, int begin, int end, std::int64_t* firstStart);
    // The loop record at `index`, given its window: its looped steps repeated nLoopCount times,
    // each from the match the one before ended at; they keep the last repetition's matches.
    SearchResult runLoop(ConditionList& list, int index);
    // One repetition of the looped steps [target, loop) from `window`; `next` gets the window it
    // hands the loop record, which must lie after `window`.
    SearchResult loopPass(ConditionList& list, int target, int loop, std::int64_t window, std::int64_t& next);
    // The sequence from `from` (findPattern without forgetting the loops' repetitions).
    SearchResult findFrom(ConditionList& list, int searchArgument, std::int64_t& from, std::int64_t& to);
    // The time conditions of a sequence that has run: Found when all hold, NotFound when one
    // fails, Incomplete when one lacks a neighbour.
    static SearchResult checkTimes(const ConditionList& list);
    SearchResult groupSearch(ConditionList& list, int& index);
    // Whether two group members' matches hold at one instant: a level or bus value over
    // [start, end), through its end when it held to the end of the recording; an edge at its time.
    static bool holdTogether(const FinderSetValue& a, bool aToTheEnd, const FinderSetValue& b, bool bToTheEnd);
    // The members [first, last) searched on until their matches overlap pairwise: the earliest
    // time from `window` on at which all hold. Every member but `strict` (-1: none) may hold at the
    // window.
    SearchResult sweepGroup(ConditionList& list, int first, int last, std::int64_t window, int strict);
    // `toTheEnd` is set when the match is a stretch that still holds where the recording ends.
    bool searchSignal(FinderSetValue& record, const ValueChangeStore& store, int source, Replay* replay,
                      bool holdAtWindow, bool& toTheEnd);
    bool searchBus(FinderSetValue& record, const SharedMemControlHandle& handle, const ValueChangeStore& store,
                   Replay* replay, bool holdAtWindow, bool& toTheEnd);
    Replay* replayOf(const FinderSetValue& record, const ValueChangeStore& store, Pass pass);

    Options m_options;
    std::vector<SharedMemControlHandle*> m_held;     // their tokens taken by this search
    std::vector<SharedMemControlHandle*> m_borrowed; // read as the display holds them for drawing
    int m_busyDevice = -1;
    // Per loop depth, per pass: each record's replay.
    std::vector<std::unordered_map<const FinderSetValue*, Replay>> m_replays;
    int m_loopDepth = 0; // how many loop repetitions the steps now searched run inside
    std::unordered_map<const FinderSetValue*, LoopChains> m_loops;
};

} // namespace corvanta::finder

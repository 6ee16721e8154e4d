#pragma once
#include "BusBitPlaces.h"
#include "ConditionList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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
// A condition must occur strictly after its record's llWindowStart. While the object holds the
// stores it keeps, per record, the condition's matches in time order as far as its searches have
// read the store, and reads on from there only: the repeated searches of one find (group members
// searched again, loops, each try of a sequence, the matches before a place) read each record's
// store once, wherever their windows lie. The results are the same as reading the store from its
// first record at every search.
class PatternSearch {
public:
    struct Options {
        // Off: every search reads the store from its first record (nothing is kept between them).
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

    // Gives every store taken back and forgets the matches read.
    void release();

    // The device whose store the last StoreBusy result could not have; -1 before any.
    int busyDevice() const { return m_busyDevice; }

    // How many time records the searches have read from the stores since the object was made:
    // each condition reads its device's records once, however often a find tries its sequence.
    std::int64_t recordsRead() const { return m_recordsRead; }

    // Searches the record's edge, level or bus-value condition strictly after its llWindowStart.
    // Found: llMatchStart, llMatchEnd and llWindowStart hold the match. bFound becomes 1 or 0,
    // except when no device or signal is named or the store is busy (then it is left alone).
    SearchResult findNextChange(FinderSetValue& record);

    // Runs the sequence from `from` (exclusive): each condition after the previous one's match
    // start, groups as the first time all their members hold together, loops repeating earlier
    // steps, and time conditions checked against the match starts of their neighbours (a group's:
    // its time, whichever member it lists last). When a time
    // condition fails, the sequence is tried again from the next occurrence of its first step, until
    // one satisfies every time condition or a step no longer occurs. A record of no known type
    // searches nothing: it hands the window it was given on (and counts as matched there for the
    // time conditions beside it), so every result lies after `from`. Found: `from` gets the window
    // of the last record of a known type outside a group (a loop record's is the match it followed)
    // and `to` its match start. `searchArgument` is kept in the first record only.
    //
    // An edge is a change of the signal's level (a bus's either edge: of its value): a value record
    // that writes the level the signal already has, or leaves a bus's value as it was, is no change.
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
    // One stretch of a level or bus value [start, end) (through end when it held to the end of the
    // recording: only the last can), or one edge at start = end.
    struct Match {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    // A record's condition over one store: its matches in time order, from the store's first
    // record up to where searches have read it. A level is the signal's level as it last changed: a
    // value record that writes the level the signal already has changes nothing (it neither ends
    // nor begins a stretch, and is no edge), and so is a record that leaves a bus's value as it
    // was. A signal's (a bus's) first value follows no level and is no edge.
    struct Matches {
        // What they were read for.
        const SharedMemControlHandle* handle = nullptr;
        const ValueChangeStore* store = nullptr;
        const SignalLabel* signal = nullptr;
        int type = -1;
        int op = -1;
        std::string value1, value2;
        std::uint64_t checked = 0; // the find that last looked at the record's device and signal
        // The store as it was when reading began.
        std::int64_t count = 0;     // readable time records
        std::int64_t limit = 0;     // readable value records
        std::int64_t recordEnd = 0; // where the recording ends
        // Reading.
        std::int64_t next = 0; // the first time record not yet read
        bool done = false;     // read to the end of the store
        bool seen = false;     // the signal (the bus: a member) had a value
        unsigned char level = 0;
        bool inside = false; // a stretch has begun whose end is not yet read
        std::int64_t insideStart = 0;
        // A bus: its value text, where its member bits stand, and the limits fitted to its width.
        bool bus = false;
        std::string text;
        std::unique_ptr<BusBitPlaces> places;
        std::string limit1, limit2;
        bool above1 = false, above2 = false;
        std::vector<Match> list;
        bool lastToTheEnd = false; // the last match is a stretch that held to the end of the recording
        // Where the last answers stood (searches of one find come from a few windows in turn).
        static constexpr std::size_t HintCount = 4;
        std::size_t hints[HintCount] = {};
        std::size_t nextHint = 0;
    };
    bool take(SharedMemControlHandle* handle);
    // Takes the stores of every device the list's conditions name (those that exist and still
    // list their signal) in one wait: none is read before all are had.
    bool takeAll(const ConditionList& list);
    bool had(const SharedMemControlHandle* handle) const;
    // One try at a store: its token (with Done set, waiting up to sliceMs for Exec), or the
    // display's hold for drawing. True, with `borrowed` set for the latter, when it is had.
    bool tryStore(SharedMemControlHandle* handle, int sliceMs, bool& borrowed);
    // A group member's match as a search gave it.
    struct MemberMatch {
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool toTheEnd = false;
        bool found = false;
    };
    // One condition after its window; with `holdAtWindow` a level or bus value that holds at the
    // window counts, with the start it had (its record's llWindowStart is then left as it was).
    // `toTheEnd` (when given) tells whether the match is a stretch that held to the end of the
    // recording; `nextAfter` (when given) gets the first match that begins after the window.
    SearchResult search(FinderSetValue& record, bool holdAtWindow, bool* toTheEnd = nullptr,
                        MemberMatch* nextAfter = nullptr);
    // The record's matches over the device's store, started again when the record now asks
    // something else.
    Matches& matchesOf(const FinderSetValue& record, const SharedMemControlHandle& handle,
                       const ValueChangeStore& store);
    // Reads the store on until a few more matches are complete or the store ends; false when none
    // was.
    bool readOn(Matches& m);
    static constexpr std::size_t ReadAhead = 32;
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
    SearchResult checkTimes(const ConditionList& list);
    SearchResult groupSearch(ConditionList& list, int& index);
    // The members [first, last) searched on until their matches overlap pairwise: the earliest
    // time from `window` on at which all hold. The members' first matches are m_heldAt's, but for
    // `strict` (-1: none), which has its first that begins after the window (m_nextAfter's).
    SearchResult sweepGroup(ConditionList& list, int first, int last, std::int64_t window, int strict);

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

    Options m_options;
    std::vector<SharedMemControlHandle*> m_held;     // their tokens taken by this search
    std::vector<SharedMemControlHandle*> m_borrowed; // read as the display holds them for drawing
    int m_busyDevice = -1;
    std::int64_t m_recordsRead = 0;
    std::unordered_map<const FinderSetValue*, std::unique_ptr<Matches>> m_matches; // each record's
    // The matches of the records searched last, by the record's address: a search looks here first.
    struct Known {
        const FinderSetValue* record = nullptr;
        Matches* matches = nullptr;
    };
    static std::size_t knownSlot(const FinderSetValue* record) {
        return (reinterpret_cast<std::uintptr_t>(record) >> 4) % KnownSlots;
    }
    static constexpr std::size_t KnownSlots = 16;
    std::array<Known, KnownSlots> m_known = {};
    std::uint64_t m_find = 0;     // counts the finds (the calls from outside): a record is looked at once in each
    std::uint64_t m_takenAll = 0; // the find that has taken every store its list names
    std::unordered_map<const FinderSetValue*, LoopChains> m_loops;
    // The time conditions of the list searched in the find m_timesFind: each with the records whose
    // starts it compares (a group's record for its members); whether one lacks a neighbour.
    struct TimeCheck {
        int time, before, after;
    };
    std::vector<TimeCheck> m_times;
    std::uint64_t m_timesFind = 0;
    bool m_timesIncomplete = false;
    // A group's sweep: per member, whether its match held to the end of the recording.
    std::vector<char> m_toTheEnd;
    std::vector<std::pair<std::int64_t, int>> m_candidates; // a group's members by their next beginnings
    // Per member of the group searched last: its first match from the group's window (one holding
    // there counts), and its first that begins after the window.
    std::vector<MemberMatch> m_heldAt, m_nextAfter;
};

} // namespace corvanta::finder

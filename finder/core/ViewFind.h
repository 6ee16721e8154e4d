#pragma once
#include <cstdint>
#include <string>

struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta::finder {

// The waveform view's find next and find previous over one signal or bus of one device: edges,
// pulses whose width compares true with a time, and bus values that compare true with a value,
// counted from the pane's centre. Engine code: the view passes its settings and centre and moves
// to the place found.
class ViewFind {
public:
    // Find kinds (the find toolbar's kind combo).
    enum Kind : int {
        RisingEdge = 0,
        FallingEdge = 1,
        AnyChange = 2,
        HighPulse = 3,
        LowPulse = 4,
        BusValue = 5,
        HighZPulse = 6,
        UnknownPulse = 7,
        PatternFile = 8,
    };
    // Comparisons of a pulse width or bus value with the setting: > < == >= <= !=.
    static bool compareHolds(int compare, int order); // order: negative, zero or positive

    struct Query {
        int kind = AnyChange;
        int compare = 0;
        std::int64_t width = 0; // pulse width, store time units
        std::string busBits;    // bus value as a bit text
        int repeat = 1;         // how many matches to step over; the last one is the result
    };

    // Where a step stands. Forward: the time record to go on from, the signal's level before it
    // (`seen` once the signal had a value: its first value follows no level, so it is no edge or
    // change), and a pulse's start once the search saw one begin (so the records before the index
    // must have been looked at, as find does). Backward: the matches a step takes are those whose
    // deciding record (an edge's or a bus change's, a pulse's end) lies before the index; a match
    // leaves the index at its own record (a pulse's start record).
    struct Step {
        std::int64_t index = 0;
        unsigned char previous = 'c';
        bool seen = false;
        std::int64_t pulseTime = 0;
        std::int64_t pulseRecord = 0;
        bool started = false;
    };

    ViewFind(const SharedMemControlHandle& device, const SignalLabel& label);

    // FindStep: the next (forward) or previous match of the kind from the step's index; true with
    // its time, and the step moved past (before) it so that a further call goes on.
    bool step(bool forward, const Query& query, Step& step, std::int64_t& found) const;

    // Find next (forward) or find previous from the pane's centre: the store is scanned to the
    // centre, then `repeat` steps are made; true with the last one's time when every step found a
    // match. The caller holds the device's store (Exec and Done) and its Free mutex.
    bool find(bool forward, const Query& query, std::int64_t centre, std::int64_t& found) const;

    // How many time records the finds and steps of this object have read the values of: a find
    // reads each record at most once, whatever its count.
    std::int64_t recordsRead() const { return m_recordsRead; }

private:
    // A match of a plain signal: where a forward search reports it (an edge's time, a pulse's end),
    // where a backward one does (an edge's time, a pulse's start) and the record of the latter.
    struct Hit {
        std::int64_t end = 0;
        std::int64_t start = 0;
        std::int64_t startRecord = 0;
    };
    // One value record of the signal (time t, time record k, level v) met by a forward search:
    // true with the match it completes. A level written again unchanged is no change.
    bool signalValue(const Query& query, Step& step, std::int64_t t, std::int64_t k, unsigned char v, Hit& hit) const;
    bool stepSignal(const Query& query, Step& step, std::int64_t& found) const;
    bool stepBus(const Query& query, Step& step, std::int64_t& found) const;
    // The `repeat`-th last match before the step's index.
    bool stepBack(const Query& query, int repeat, Step& step, std::int64_t& found) const;
    // Find next on a bus: its value replayed once up to the first record after the centre, then
    // `repeat` matches counted on in the same pass.
    bool findBusForward(const Query& query, std::int64_t from, int repeat, std::int64_t& found) const;

    const SharedMemControlHandle& m_device;
    const SignalLabel& m_label;
    mutable std::int64_t m_recordsRead = 0;
};

} // namespace corvanta::finder

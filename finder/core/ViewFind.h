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

    // Where a step stands: the time record to go on from, the level before it (forward) or after
    // it (backward), and a pulse's start (forward) or end (backward) once one was seen; and the
    // value record of the signal's first value, -1 while none was seen: that value follows no
    // level, so it is no edge or change in either direction (a forward step that meets a value of
    // the signal with none known takes it as the first, so the records before its index must have
    // been looked at, as find does).
    struct Step {
        std::int64_t index = 0;
        unsigned char previous = 'c';
        std::int64_t pulseTime = 0;
        bool started = false;
        std::int64_t firstValue = -1;
    };

    ViewFind(const SharedMemControlHandle& device, const SignalLabel& label);

    // FindStep: the next (forward) or previous match of the kind from the step's index; true with
    // its time, and the step moved past (before) it so that a further call goes on.
    bool step(bool forward, const Query& query, Step& step, std::int64_t& found) const;

    // Find next (forward) or find previous from the pane's centre: the store is scanned to the
    // centre, then `repeat` steps are made; true with the last one's time when every step found a
    // match. The caller holds the device's store (Exec and Done) and its Free mutex.
    bool find(bool forward, const Query& query, std::int64_t centre, std::int64_t& found) const;

private:
    bool stepSignal(bool forward, const Query& query, Step& step, std::int64_t& found) const;
    bool stepBus(bool forward, const Query& query, Step& step, std::int64_t& found) const;

    const SharedMemControlHandle& m_device;
    const SignalLabel& m_label;
};

} // namespace corvanta::finder

#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SignalLabel;
struct ValueChangeStore;

// What the hover tooltip of a waveform pane tells: the value of a digital signal or bus at a
// time of the capture and how long it has held it. Engine code over a store the caller holds.
namespace corvanta {

struct ValueAtTime {
    bool found = false;     // the time lies inside the capture and the label is digital
    std::string value;      // the level character of a signal, the radix text of a bus; may be empty
    std::int64_t width = 0; // from the change that set the value to the label's next change
};

// The value of `label` (a digital signal or bus of the device whose labels are `labels`) at time
// t, searching from the time record before the store's ReadTimeIndex (where the last render
// started). Nothing for an analog label, an empty store, a time before that record or at or after
// the end of the capture. A record exactly at t counts as before t. A bus's value has one place
// per member (filled by the members shown at the last tree paint, through their BitIndex); a bus
// whose places are not all found back to the start of the capture has an empty value.
//
// The width runs from the record that began the level held at t (for a bus, the value: the latest
// of its members' levels) to the first later record that changes it, or the capture's end. A
// record that writes a level again is no change (writesChange), as in the pane.
ValueAtTime ValueAtPosition(const ValueChangeStore& store, const std::vector<SignalLabel*>& labels,
                            const SignalLabel& label, std::int64_t t);

// The tooltip's text: "Time:%s\nWidth:%s\nValue=%s\nChannel:%s", at most 79 characters.
std::string ValueToolTipText(const std::string& time, const std::string& width, const std::string& value,
                             const std::string& channel);

} // namespace corvanta

#pragma once
#include <cstdint>
#include <string>

namespace corvanta {

// What the VCD reader produces, in file order. Source ids are given out 0, 1, 2, ... one per bit of
// every declared variable; a variable declared again under an identifier code already in use (the
// same net seen from another scope) gets labels of its own that carry the first declaration's
// source ids. Times are in nanoseconds and never decrease; levels are '0', '1', 'x' or 'z'. A value
// change always comes after at least one time.
class VcdSink {
public:
    virtual ~VcdSink() = default;
    // A one-bit variable under its full name.
    virtual void signal(const std::string& fullName, std::int32_t sourceId) = 0;
    // A wider variable: its bus under the variable's full name, then one member per bit, from the
    // leftmost bit of its values (place 0) to the rightmost.
    virtual void bus(const std::string& fullName) = 0;
    virtual void member(const std::string& fullName, std::int32_t sourceId, std::int32_t place) = 0;
    // A new time record. False when there is no room for it: the reading stops and this time
    // becomes the end of the recording.
    virtual bool time(std::int64_t ns) = 0;
    // A value change in the latest time record. False when there is no room for it: the reading
    // stops.
    virtual bool value(std::int32_t sourceId, char level) = 0;
};

} // namespace corvanta

#pragma once
#include <cstdint>
#include <string>

namespace corvanta {

// What the VCD reader produces, in file order. Source ids are given out 0, 1, 2, ... one per bit of
// every declared variable; times are in nanoseconds and never decrease; levels are '0', '1', 'x'
// or 'z'. A value change always comes after at least one time.
class VcdSink {
public:
    virtual ~VcdSink() = default;
    // One signal (one bit of a variable) under its full name.
    virtual void signal(const std::string& fullName, std::int32_t sourceId) = 0;
    // A new time record. False when there is no room for it: the reading stops and this time
    // becomes the end of the recording.
    virtual bool time(std::int64_t ns) = 0;
    // A value change in the latest time record. False when there is no room for it: the reading
    // stops.
    virtual bool value(std::int32_t sourceId, char level) = 0;
};

} // namespace corvanta

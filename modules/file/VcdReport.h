#pragma once
#include <cstdint>
#include <string>

namespace corvanta {

// What one reading of a VCD file met, for the user and for tests.
struct VcdReport {
    enum class Stop {
        EndOfFile,      // read to the end
        StoreFull,      // the store had no room for more records: the recording was cut
        TimeBackwards,  // a time stamp smaller than the one before it (stopLine)
        TimeOutOfRange, // a time stamp that does not fit 64 bits in nanoseconds (stopLine)
        ReadError,      // the file could not be read on
    };
    Stop stop = Stop::EndOfFile;
    std::int64_t stopLine = 0;

    // Timescale in effect: number and unit ("s", "ms", "us", "ns", "ps", "fs").
    std::int64_t timescaleNumber = 1;
    std::string timescaleUnit = "ps"; // without "$timescale" times count as picoseconds
    bool timescaleSeen = false;
    bool timescaleInvalid = false; // a "$timescale" that was not understood (the one before stays)

    std::int64_t variables = 0;        // variables that got signals
    std::int64_t signals = 0;          // signals (one per bit)
    std::int64_t realVariables = 0;    // real-valued variables: no signals, their changes skipped
    std::int64_t skippedVariables = 0; // malformed declarations, bad widths, an alias of another width
    std::int64_t aliases = 0;          // declarations of a code in use: labels on the first one's signals
    // The device's labels ran out (VcdParserBase::MaxLabels): the first variable whose labels did
    // not fit, by its full name, and it and every variable declared after it were left out, their
    // changes skipped.
    std::string firstLeftOut;
    std::int64_t leftOutVariables = 0;
    std::int64_t leftOutValues = 0;

    std::int64_t timeRecords = 0; // time and value records kept
    std::int64_t valueRecords = 0;
    std::int64_t endTime = 0;          // end of the recording in nanoseconds (set by the importer)
    std::int64_t undeclaredValues = 0; // changes for identifier codes never declared: dropped
    std::int64_t realValues = 0;       // real value changes: skipped
    std::int64_t malformedValues = 0;  // value tokens without code or bits, or for skipped variables
    std::int64_t mergedTimes = 0;      // time stamps finer than the store's nanosecond: their changes
                                       // joined the record of the time before

    bool definitionsEnded = false; // "$enddefinitions" was met
    std::string openSection;       // the section the file ended in, empty when none was open
    std::int64_t openSectionLine = 0;

    bool cut() const { return stop == Stop::StoreFull; }
    bool failed() const {
        return stop == Stop::TimeBackwards || stop == Stop::TimeOutOfRange || stop == Stop::ReadError;
    }
};

} // namespace corvanta

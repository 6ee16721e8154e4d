/*
 * Records in memory every callback a VCD reading makes, so tests can inspect it. signal and member
 * add Signal entries, bus adds a name, time opens a Record, and value appends to the latest
 * Record. timeRoom and valueRoom cap these counts so a test can play a full store; a refused call
 * returns false. A member points at the last bus announced, so bus must come before its members.
 */
#pragma once
#include "file/VcdSink.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Keeps everything a VCD reading hands out, with room limits to play a full store.
struct RecordingSink : corvanta::VcdSink {
    // A label with a source: a one-bit variable, or a member of buses[bus] at its place.
    struct Signal {
        std::string name;
        std::int32_t source;
        // -1 for a plain signal; otherwise an index into buses.
        int bus = -1;
        std::int32_t place = -1;
        bool operator==(const Signal&) const = default;
    };
    struct Record {
        std::int64_t time;
        std::vector<std::pair<std::int32_t, char>> values;
    };

    std::vector<Signal> signals;
    std::vector<std::string> buses;
    std::vector<Record> records;
    std::int64_t valueCount = 0;
    std::int64_t timeRoom = std::numeric_limits<std::int64_t>::max();
    std::int64_t valueRoom = std::numeric_limits<std::int64_t>::max();
    // The time of the first refused time call; it stays -1 while none was refused.
    std::int64_t refusedTime = -1;

    void signal(const std::string& fullName, std::int32_t sourceId) override {
        signals.push_back({fullName, sourceId});
    }
    void bus(const std::string& fullName) override { buses.push_back(fullName); }
    void member(const std::string& fullName, std::int32_t sourceId, std::int32_t place) override {
        signals.push_back({fullName, sourceId, static_cast<int>(buses.size()) - 1, place});
    }
    bool time(std::int64_t ns) override {
        // With timeRoom 2, the third time call is refused and its ns is kept.
        if (std::int64_t(records.size()) >= timeRoom) {
            refusedTime = ns;
            return false;
        }
        records.push_back({ns, {}});
        return true;
    }
    bool value(std::int32_t sourceId, char level) override {
        // A value before any time has no record to go into, so it is refused as well.
        if (records.empty() || valueCount >= valueRoom)
            return false;
        records.back().values.emplace_back(sourceId, level);
        ++valueCount;
        return true;
    }

    // "t:src=level,src=level;t:..." for compact expectations.
    std::string text() const {
        std::string out;
        for (const Record& r : records) {
            out += std::to_string(r.time) + ":";
            for (std::size_t i = 0; i < r.values.size(); ++i) {
                if (i)
                    out += ",";
                out += std::to_string(r.values[i].first) + "=" + r.values[i].second;
            }
            out += ";";
        }
        return out;
    }
};

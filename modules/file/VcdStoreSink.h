#pragma once
#include "kit/StoreWriter.h"

#include <cstdint>
#include <string>

class CYFileApp;
struct SignalLabel;
struct SharedMemControlHandle;

namespace corvanta {

// Where a VCD import goes: labels through the file device's adders (kind 1, class 0, image 1; a
// bus with the bus image), records through the module kit's writers, which refuse what does not
// fit the store. Called directly by the reader (no virtual call per change).
class VcdStoreSink final {
public:
    // A stretch of records in one go, through the kit's loop writer: it starts where the store
    // stands and writes the store's counters back when it goes. Nothing else writes to the store
    // while it lives.
    class Run {
    public:
        explicit Run(SharedMemControlHandle* handle) : m_writer(handle) {}
        bool time(std::int64_t ns) { return m_writer.time(ns) != 0; }
        bool value(std::int32_t sourceId, char level) {
            return m_writer.value(sourceId, static_cast<std::uint8_t>(level)) != 0;
        }
        // For a reader that writes runs of values itself: how many more values the store takes
        // now, the slots the next ones go to, and taken(n) appends the first n of them.
        std::int64_t room() const { return m_writer.freeValueSlots(); }
        std::int32_t* sourceSlots() const { return m_writer.sourceSlots(); }
        std::uint8_t* levelSlots() const { return m_writer.levelSlots(); }
        void taken(int n) { m_writer.taken(n); }

    private:
        StoreWriter m_writer;
    };

    VcdStoreSink(CYFileApp& app, SharedMemControlHandle* handle) : m_app(app), m_handle(handle) {}
    void signal(const std::string& fullName, std::int32_t sourceId);
    void bus(const std::string& fullName);
    // A bit of the latest bus at its place in the bus's value text (a plain signal when the bus
    // could not be made).
    void member(const std::string& fullName, std::int32_t sourceId, std::int32_t place);
    // Single records, each leaving the store complete.
    bool time(std::int64_t ns) { return AddValueChangTime(m_handle, ns) != 0; }
    bool value(std::int32_t sourceId, char level) {
        return AddWaveChangeValue(m_handle, sourceId, static_cast<std::uint8_t>(level)) != 0;
    }
    Run run() { return Run(m_handle); }

private:
    CYFileApp& m_app;
    SharedMemControlHandle* m_handle;
    SignalLabel* m_bus = nullptr;
};

} // namespace corvanta

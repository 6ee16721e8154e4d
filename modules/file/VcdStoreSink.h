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
        // The changes of up to 64 neighbouring signals: sourceId + j at level byte levels[j] for
        // each bit j set in marks, in order. Adds the number written to count; false when the
        // store refused one.
        [[gnu::always_inline]] bool changes(std::int32_t sourceId, const char* levels, std::uint64_t marks,
                                            std::int64_t& count) {
            if (m_writer.freeValueSlots() < 64) {
                for (; marks != 0; marks &= marks - 1) {
                    const int j = __builtin_ctzll(marks);
                    if (!m_writer.value(sourceId + j, static_cast<std::uint8_t>(levels[j])))
                        return false;
                    ++count;
                }
                return true;
            }
            std::int32_t* const sources = m_writer.sourceSlots();
            std::uint8_t* const bytes = m_writer.levelSlots();
            int n = 0;
            for (; marks != 0; marks &= marks - 1, ++n) {
                const int j = __builtin_ctzll(marks);
                sources[n] = sourceId + j;
                bytes[n] = static_cast<std::uint8_t>(levels[j]);
            }
            m_writer.taken(n);
            count += n;
            return true;
        }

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

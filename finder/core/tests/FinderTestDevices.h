#pragma once
// Recordings for the finder's tests: file devices in the device manager's list whose signals,
// buses and store a test writes itself. Header-only: the finder library's tests and the benchmark
// use it too.
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "kit/SignalLabel.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::findertest {

// One file device. Signals are added with their source ids; a bus with its member bits, most
// significant first (the first member is place 0 of the bus value text).
class Recording {
public:
    explicit Recording(const std::string& showName) {
        const std::string sketch = NominateDeviceSketch("FILE");
        m_handle = AddNormalFile("TervalonAppSpecificFile0", showName, sketch);
        m_index = m_handle ? m_handle->DeviceIndex.load() : -1;
    }

    bool ok() const { return m_handle && m_handle->pSharedMem; }
    int index() const { return m_index; }
    SharedMemControlHandle* handle() const { return m_handle; }
    ValueChangeStore& store() const { return *m_handle->pSharedMem; }

    SignalLabel* signal(const std::string& name, int source) {
        AddSignal(m_index, 1, 0, 1, name, source);
        return m_handle->SignalLabelArray.back();
    }
    SignalLabel* bus(const std::string& name, const std::vector<std::pair<std::string, int>>& bitsMsbFirst) {
        SignalLabel* b = AddBus(m_index, 1, 0, 4, name);
        for (std::size_t i = 0; i < bitsMsbFirst.size(); ++i)
            AddSignalUnderBus(m_index, 1, 0, 1, b, static_cast<int>(i), bitsMsbFirst[i].first, bitsMsbFirst[i].second);
        return b;
    }

    // A new capture: time records with their (source, level) changes, in time order. The
    // recording ends at `end`, or one time unit after the last record when none is given.
    struct Change {
        std::int64_t time;
        std::vector<std::pair<int, char>> values;
    };
    static constexpr std::int64_t EndAfterLast = INT64_MIN;
    void write(const std::vector<Change>& changes, std::int64_t end = EndAfterLast) {
        corvanta::beginStoreCapture(m_handle, 0.0, true);
        for (const Change& c : changes) {
            corvanta::storeAppendTime(m_handle, c.time);
            for (const auto& [source, level] : c.values)
                corvanta::storeAppendValue(m_handle, source, static_cast<std::uint8_t>(level));
        }
        if (end == EndAfterLast)
            end = changes.empty() ? 0 : changes.back().time + 1;
        corvanta::endStoreCapture(m_handle, end);
        StoreHandOver::makeFree(m_handle);
    }
    // A capture from per-source level tables sampled at times[i] (a value is written only where a
    // level differs from the one before, and at the first sample for every source).
    void writeSampled(const std::vector<std::int64_t>& times, const std::vector<std::pair<int, std::string>>& levels) {
        std::vector<Change> changes;
        for (std::size_t i = 0; i < times.size(); ++i) {
            Change c{times[i], {}};
            for (const auto& [source, text] : levels)
                if (i < text.size() && (i == 0 || text[i] != text[i - 1]))
                    c.values.emplace_back(source, text[i]);
            if (!c.values.empty())
                changes.push_back(std::move(c));
        }
        write(changes);
    }

private:
    SharedMemControlHandle* m_handle = nullptr;
    int m_index = -1;
};

// The device manager with the bundles of the source tree and English texts; every device is
// removed again when it ends.
class DeviceListScope {
public:
    explicit DeviceListScope(const std::string& languageDirectory) {
        corvanta::resources::setLanguageDirectory(languageDirectory);
        SetKivaroLanguageIndex(1);
    }
    ~DeviceListScope() {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        SetKivaroLanguageIndex(0);
        corvanta::resources::setLanguageDirectory(std::string());
    }
    DeviceListScope(const DeviceListScope&) = delete;
    DeviceListScope& operator=(const DeviceListScope&) = delete;
};

#ifdef FENNICK_GOLDEN_DIR
// A golden condition file of core/tests/golden: its path and its bytes.
inline std::string goldenPath(const std::string& name) {
    return std::string(FENNICK_GOLDEN_DIR) + "/" + name;
}
inline std::string goldenBytes(const std::string& name) {
    std::ifstream in(goldenPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
#endif

} // namespace corvanta::findertest

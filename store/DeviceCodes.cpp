/*
 * Turns connect and work status codes into display texts, using a twelve-entry table that starts
 * in English and can be replaced by loaded translations. kEnglish fixes each string id's slot, and
 * one lazily built TextTable holds the current texts in the same order behind a mutex. text()
 * finds an id by linear search and copies its text out under the lock. loadDeviceStatusTexts asks
 * the loader for every id before taking the lock, then stores only non-empty answers;
 * resetDeviceStatusTexts restores English.
 */
#include "DeviceCodes.h"

#include <array>
#include <mutex>
#include <utility>

namespace {

using corvanta::DeviceStatusStringId;

struct StatusText {
    DeviceStatusStringId id;
    const char* english;
};

// The index of an id here is also the index of its current text in TextTable::texts.
constexpr std::array<StatusText, 12> kEnglish{{
    {corvanta::IDS_STATUS_DISCONNECT, "Disconnect"},
    {corvanta::IDS_STATUS_CONNECTED, "Connected"},
    {corvanta::IDS_STATUS_SUSPEND, "Suspend"},
    {corvanta::IDS_STATUS_DISABLE, "Disable"},
    {corvanta::IDS_STATUS_STOP, "Stop"},
    {corvanta::IDS_STATUS_RUNNING, "Running"},
    {corvanta::IDS_STATUS_WAIT_TRIGGER, "Wait Trigger"},
    {corvanta::IDS_STATUS_TRIGGERED, "Triggered"},
    {corvanta::IDS_STATUS_READ_SHOW_WAVE, "Read&Show Wave"},
    {corvanta::IDS_STATUS_SHOW_WAVE_OK, "Show Wave OK"},
    {corvanta::IDS_STATUS_NORMAL, "Normal"},
    {corvanta::IDS_STATUS_POWER_NO_GOOD, "Power no good"},
}};

// Loaded on the user-interface thread, read wherever a status is shown: kept behind a lock.
struct TextTable {
    std::mutex mutex;
    // Parallel to kEnglish by index.
    std::array<std::string, kEnglish.size()> texts;
    TextTable() { reset(); }
    void reset() {
        for (std::size_t i = 0; i < kEnglish.size(); ++i)
            texts[i] = kEnglish[i].english;
    }
};

// Built on first use (function-local statics initialise once, even across threads) and filled with
// English by its constructor.
TextTable& table() {
    static TextTable t;
    return t;
}

// The text is returned as a copy made under the lock, so a later load cannot change what the
// caller holds. An id not in the table gives " ".
std::string text(DeviceStatusStringId id) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (std::size_t i = 0; i < kEnglish.size(); ++i)
        if (kEnglish[i].id == id)
            return t.texts[i];
    return " ";
}

} // namespace

void DeviceConnectStatusToString(int code, std::string* statusText, std::string* workText) {
    // Both start as " ", so a code outside the switch yields " " for both.
    std::string status = " ";
    std::string work = " ";
    switch (code) {
    case CONNECT_STATUS_CONNECTED:
        status = text(corvanta::IDS_STATUS_CONNECTED);
        work = text(corvanta::IDS_STATUS_NORMAL);
        break;
    case CONNECT_STATUS_DISCONNECT:
    case CONNECT_STATUS_INACTIVE:
    case CONNECT_STATUS_NOT_FOUND:
        status = text(corvanta::IDS_STATUS_DISCONNECT);
        work = text(corvanta::IDS_STATUS_DISABLE);
        break;
    case CONNECT_STATUS_SUSPEND:
        status = text(corvanta::IDS_STATUS_SUSPEND);
        work = text(corvanta::IDS_STATUS_DISABLE);
        break;
    case CONNECT_STATUS_POWER_NO_GOOD:
        status = text(corvanta::IDS_STATUS_POWER_NO_GOOD);
        work = text(corvanta::IDS_STATUS_DISABLE);
        break;
    default:
        break;
    }
    // Outputs are written only at the end, and a null pointer skips its output.
    if (statusText)
        *statusText = std::move(status);
    if (workText)
        *workText = std::move(work);
}

std::string DeviceWorkStatusToString(int code) {
    switch (code) {
    case WORK_STATUS_DISABLE:
        return text(corvanta::IDS_STATUS_DISABLE);
    case WORK_STATUS_STOP:
        return text(corvanta::IDS_STATUS_STOP);
    case WORK_STATUS_RUNNING:
        return text(corvanta::IDS_STATUS_RUNNING);
    case WORK_STATUS_WAIT_TRIGGER:
        return text(corvanta::IDS_STATUS_WAIT_TRIGGER);
    case WORK_STATUS_TRIGGERED:
        return text(corvanta::IDS_STATUS_TRIGGERED);
    case WORK_STATUS_READ_SHOW_WAVE:
        return text(corvanta::IDS_STATUS_READ_SHOW_WAVE);
    case WORK_STATUS_SHOW_WAVE_OK:
        return text(corvanta::IDS_STATUS_SHOW_WAVE_OK);
    default:
        return " ";
    }
}

namespace corvanta {

void loadDeviceStatusTexts(const std::function<std::string(int id)>& load) {
    // An empty function leaves every text as it is.
    if (!load)
        return;
    // Ask outside the lock: the loader may be slow or call back into status texts.
    std::array<std::string, kEnglish.size()> loaded;
    for (std::size_t i = 0; i < kEnglish.size(); ++i)
        loaded[i] = load(kEnglish[i].id);
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (std::size_t i = 0; i < kEnglish.size(); ++i)
        if (!loaded[i].empty())
            t.texts[i] = std::move(loaded[i]);
}

void resetDeviceStatusTexts() {
    auto& t = table();
    // Taken under the same lock as text(), so a reader sees either all the old texts or all the
    // English ones.
    std::lock_guard lock(t.mutex);
    t.reset();
}

} // namespace corvanta

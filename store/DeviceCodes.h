#pragma once
#include <functional>
#include <string>

// The kind of a device (the control block's DeviceTypeCode, saved in documents as "#SID").
enum DeviceType : int {
    DEVICE_TYPE_MSO = 1,  // mixed-signal oscilloscope, module object CVemora_MApp
    DEVICE_TYPE_FILE = 2, // recording or VCD file, CYFileApp
    DEVICE_TYPE_DSO = 3,  // two-channel oscilloscope, CDSO5300App
    DEVICE_TYPE_LA = 4,   // logic analyzer, CTiko_LAApp
    DEVICE_TYPE_FG = 5,   // sweep generator with frequency counters, CFG6040App
};

// What a module reports with WMU_DEVICE_CONNECT_STATUS.
enum DeviceConnectStatus : int {
    CONNECT_STATUS_CONNECTED = 1,
    CONNECT_STATUS_DISCONNECT = 0, // unplugged, or its thread ended
    CONNECT_STATUS_INACTIVE = -1,  // identified but not open (set for all on an identity change)
    CONNECT_STATUS_NOT_FOUND = -2, // the module object has not found its instrument (yet)
    CONNECT_STATUS_SUSPEND = 2,
    CONNECT_STATUS_POWER_NO_GOOD = -4,
};

// What a module reports with WMU_DEVICE_WORK_STATUS.
enum DeviceWorkStatus : int {
    WORK_STATUS_DISABLE = -1,
    WORK_STATUS_STOP = 0,
    WORK_STATUS_RUNNING = 1,
    WORK_STATUS_WAIT_TRIGGER = 2,
    WORK_STATUS_TRIGGERED = 3,
    WORK_STATUS_READ_SHOW_WAVE = 4,
    WORK_STATUS_SHOW_WAVE_OK = 5,
};

// The status column and work column texts of a connect status. Any code not in the enum gives
// " " for both. Null outputs are skipped.
void DeviceConnectStatusToString(int code, std::string* statusText, std::string* workText);

// The text of a work status; " " for a code not in the enum.
std::string DeviceWorkStatusToString(int code);

namespace corvanta {

// The device manager's string ids of the twelve status texts.
enum DeviceStatusStringId : int {
    IDS_STATUS_DISCONNECT = 5,
    IDS_STATUS_CONNECTED = 6,
    IDS_STATUS_SUSPEND = 7,
    IDS_STATUS_DISABLE = 8,
    IDS_STATUS_STOP = 9,
    IDS_STATUS_RUNNING = 10,
    IDS_STATUS_WAIT_TRIGGER = 11,
    IDS_STATUS_TRIGGERED = 12,
    IDS_STATUS_READ_SHOW_WAVE = 13,
    IDS_STATUS_SHOW_WAVE_OK = 14,
    IDS_STATUS_NORMAL = 15,
    IDS_STATUS_POWER_NO_GOOD = 19,
};

// The texts start as the English ones ("Disconnect", "Connected", ...). The device manager loads
// its language library's twelve strings once, when its bar is created: load(id) is called for each
// id above and its answer replaces that text (an empty answer keeps the text there was).
void loadDeviceStatusTexts(const std::function<std::string(int id)>& load);

// Back to the English texts.
void resetDeviceStatusTexts();

} // namespace corvanta

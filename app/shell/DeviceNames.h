#pragma once
#include <optional>
#include <string>
#include <vector>

struct AutoCalResultStatus;
struct SignalLabel;

// What the shell's dialogs show of the device manager's devices.
namespace corvanta::shell {

struct DeviceNameRow {
    std::string showName;   // the display name
    std::string sketchName; // the short name ("MSO0")
};

// One entry per device of the device manager, in list order (empty without devices).
std::vector<DeviceNameRow> CurrentDeviceNames();

struct AutoCalResultEntry {
    std::string text;
    AutoCalResultStatus* result = nullptr;
};
// Every automatic-measurement result of all devices, in the device manager's order.
std::vector<AutoCalResultEntry> CurrentAutoCalResults();

// A logic signal of a device: its name and its label.
struct LogicSignalEntry {
    std::string name;
    SignalLabel* label = nullptr;
};
// Every logic signal (defaults class 0) of every device, devices in list order, each device's
// signals in its list order.
std::vector<LogicSignalEntry> CurrentLogicSignals();

// The caption of a result tied to a signal label: the label's name when the label carries its
// own full name, else "<device short name>\<label name>"; nullopt without a label.
std::optional<std::string> AutoCalResultCaption(const AutoCalResultStatus* result);

} // namespace corvanta::shell

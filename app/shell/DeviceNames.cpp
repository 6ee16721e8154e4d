/*
 * Collects, for the shell's dialogs, device names, logic signals and automatic-measurement results
 * from the device manager's facades when CORVANTA_HAVE_KIVARO is defined; otherwise every function
 * gives an empty list or nullopt. Each call reads the current state again; nothing is kept between
 * calls.
 */
#include "shell/DeviceNames.h"

#if defined(CORVANTA_HAVE_KIVARO)
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#endif

namespace corvanta::shell {

#if defined(CORVANTA_HAVE_KIVARO)

std::vector<DeviceNameRow> CurrentDeviceNames() {
    std::vector<DeviceNameRow> rows;
    const int count = GetTotalDeviceSize();
    for (int i = 0; i < count; ++i)
        rows.push_back({GetDeviceShowStr(i), GetDeviceSketchName(i)});
    return rows;
}

std::optional<std::string> AutoCalResultCaption(const AutoCalResultStatus* result) {
    if (!result || !result->pSignal)
        return std::nullopt;
    const SignalLabel& label = *result->pSignal;
    // A nonzero SketchName marks a label whose name is already the whole caption.
    if (label.SketchName != 0)
        return label.Name;
    const SharedMemControlHandle* device = GetDevicePtr(label.DeviceIndex);
    // Device short name "MSO0" and label "Freq" give "MSO0\Freq"; with no device at that index the
    // caption starts with "\".
    return (device ? device->strSketchName : std::string()) + "\\" + label.Name;
}

std::vector<LogicSignalEntry> CurrentLogicSignals() {
    std::vector<LogicSignalEntry> signals;
    const int count = GetTotalDeviceSize();
    for (int i = 0; i < count; ++i)
        if (const SharedMemControlHandle* device = GetDevicePtr(i))
            for (SignalLabel* label : device->SignalLabelArray)
                if (label && label->Class == 0)
                    signals.push_back({label->Name, label});
    return signals;
}

std::vector<AutoCalResultEntry> CurrentAutoCalResults() {
    std::vector<AutoCalResultStatus*> results;
    GetAllDeviceAutoCalResultSPtr(results);
    std::vector<AutoCalResultEntry> entries;
    for (AutoCalResultStatus* result : results) {
        if (!result)
            continue;
        // A result without a signal label stays in the list with empty text.
        entries.push_back({AutoCalResultCaption(result).value_or(std::string()), result});
    }
    return entries;
}

#else

std::vector<DeviceNameRow> CurrentDeviceNames() {
    return {};
}
std::optional<std::string> AutoCalResultCaption(const AutoCalResultStatus*) {
    return std::nullopt;
}
std::vector<LogicSignalEntry> CurrentLogicSignals() {
    return {};
}
std::vector<AutoCalResultEntry> CurrentAutoCalResults() {
    return {};
}

#endif

} // namespace corvanta::shell

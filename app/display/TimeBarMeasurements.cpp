/*
 * Writes the text fields of the view settings' measurement records from the time bars and, for
 * signal measurements, from one device's store. UpdateMeasurementTimes derives bar-only results
 * from the bar times. UpdateMeasurementValues first decides which label a record measures, then
 * runs MeasureChannel between the two bar times and formats the value by type through valueText.
 * Both refresh the bar texts through writeBarTexts, which leaves a text empty for a bar index
 * outside the settings' count.
 */
#include "TimeBarMeasurements.h"

#include "MeasureChannel.h"
#include "ViewScale.h"

#include "kit/SignalLabel.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "text/Numbers.h"

#include <cstdlib>

namespace corvanta {
namespace {

bool barExists(const CViewSettings& settings, int bar) {
    return bar >= 0 && bar < settings.GetTimeBarCount();
}

void writeBarTexts(const CViewSettings& settings, TimeBarMeasureItem& item, const MeasurementTexts& texts) {
    item.firstBarText = barExists(settings, item.firstBar) ? texts.time(settings.GetTimeBarTime(item.firstBar)) : "";
    item.secondBarText = barExists(settings, item.secondBar) ? texts.time(settings.GetTimeBarTime(item.secondBar)) : "";
}

// The result text of a measured value for measurement type `type` (2..10).
std::string valueText(int type, double value, const MeasurementTexts& texts) {
    switch (type) {
    case 2:
    case 3:
    case 4:
        return text::formatFixed(value, 9, 0);
    case 5:
    case 7:
    case 8:
        return texts.timeValue(value);
    case 6:
        return texts.frequency(value);
    case 9:
        return text::formatFixed(value, 9, 2) + "%";
    // Type 10 and any other type not listed here fall to this format.
    default:
        return text::formatFixed(value, 9, 5);
    }
}

} // namespace

void UpdateMeasurementTimes(CViewSettings& settings, const MeasurementTexts& texts) {
    for (int i = 0; i < settings.GetMeasurementCount(); ++i) {
        TimeBarMeasureItem& item = *settings.GetMeasurement(i);
        if (item.type != 0 && item.type != 1)
            continue;
        if (!barExists(settings, item.firstBar) || !barExists(settings, item.secondBar)) {
            item.resultText.clear();
            continue;
        }
        writeBarTexts(settings, item, texts);
        const std::int64_t a = settings.GetTimeBarTime(item.firstBar);
        const std::int64_t b = settings.GetTimeBarTime(item.secondBar);
        // Taking the smaller time from the larger gives the absolute gap without std::abs: a = 5
        // and b = 8 give 3. saturatingSub keeps far-apart times from overflowing.
        const std::int64_t d = a > b ? saturatingSub(a, b) : saturatingSub(b, a);
        // For type 1 the gap itself is passed as the period, in positions.
        item.resultText = item.type == 0 ? texts.time(d) : texts.frequency(static_cast<double>(d));
    }
}

void UpdateMeasurementValues(CViewSettings& settings, int device, const SharedMemControlHandle& handle,
                             const SignalLabel* checked, int checkedDevice, const MeasurementTexts& texts) {
    for (int i = 0; i < settings.GetMeasurementCount(); ++i) {
        TimeBarMeasureItem& item = *settings.GetMeasurement(i);
        if (item.type < 2 || item.type > 10)
            continue;
        writeBarTexts(settings, item, texts);
        const SignalLabel* label = nullptr;
        int labelDevice = item.device;
        // A negative device selects the checked signal. The check against the current device at
        // the loop's end still applies, through checkedDevice.
        if (item.device < 0) {
            if (!checked) {
                item.caption = settings.GetCaptionA();
                item.resultText.clear();
                continue;
            }
            label = checked;
            labelDevice = checkedDevice;
            item.caption = settings.GetCaptionB() + checked->Name;
        } else if (item.device == device && item.channel >= 0 &&
                   item.channel < static_cast<int>(handle.SignalLabelArray.size())) {
            // A channel outside the label list leaves the label null and the caption as it was.
            // Such a record of this device then has its result emptied below.
            label = handle.SignalLabelArray[static_cast<std::size_t>(item.channel)];
            if (label)
                item.caption = label->Name;
        }
        // labelDevice differs only for another device's record or a checked signal of another
        // device.
        if (labelDevice != device)
            continue; // another device's signal: its own refresh writes the result
        double value = 0.0;
        if (label && handle.pSharedMem && barExists(settings, item.firstBar) && barExists(settings, item.secondBar) &&
            MeasureChannel(*handle.pSharedMem, *label, settings.GetTimeBarTime(item.firstBar),
                           settings.GetTimeBarTime(item.secondBar), item.type - 2, value))
            item.resultText = valueText(item.type, value, texts);
        else
            item.resultText.clear();
    }
}

} // namespace corvanta

/*
 * Both setters pass the text and all three period fields to the shared external-clock-period
 * rules, so text, seconds and nanoseconds change together or not at all.
 */
#include "FgDeviceSetting.h"

#include "kit/ExtClockPeriod.h"

bool FgDeviceSetting::setEXTClockPeriod(const std::string& text) {
    return corvanta::TakeExtClockPeriod(text, sEXTClockPeriod, dEXTClockPeriod, llEXTClockPeriodNs);
}

bool FgDeviceSetting::setStoredEXTClockPeriod(const std::string& text) {
    return corvanta::TakeStoredExtClockPeriod(text, sEXTClockPeriod, dEXTClockPeriod, llEXTClockPeriodNs);
}

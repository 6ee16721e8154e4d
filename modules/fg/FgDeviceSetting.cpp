#include "FgDeviceSetting.h"

#include "kit/ExtClockPeriod.h"

bool FgDeviceSetting::setEXTClockPeriod(const std::string& text) {
    return corvanta::TakeExtClockPeriod(text, sEXTClockPeriod, dEXTClockPeriod, llEXTClockPeriodNs);
}

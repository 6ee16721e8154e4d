#include "FgDeviceSetting.h"

#include "text/UnitText.h"

bool FgDeviceSetting::setEXTClockPeriod(const std::string& text) {
    std::int64_t ps = 0;
    if (!corvanta::IsTimeText(text) || !corvanta::TimeStringToPicoseconds(text, ps))
        return false;
    sEXTClockPeriod = text;
    dEXTClockPeriod = static_cast<double>(ps) * 1e-12;
    llEXTClockPeriodNs = ps / 1000;
    return true;
}

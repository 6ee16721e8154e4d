/*
 * Fixed value tables of the shared settings texts, with accessors that turn a stored index into
 * its text or hand out a whole list. The value-text accessors check the index and fall back to one
 * fixed entry instead of reading out of range. The list accessors return references to file-scope
 * vectors, which live for the whole program. The logic memory numbers are a subset of the memory
 * table, looked up by position, and the pen-width list is the only one computed, from the desktop
 * pixel size.
 */
#include "SettingsTextTables.h"

#include "ModuleHost.h"

#include <algorithm>
#include <cmath>

namespace corvanta::settingstables {

namespace {

const std::vector<std::string> kMemory = {"2K", "4K", "8K", "16K", "32K", "64K", "128K", "256K", "512K", "1M", "2M"};

const std::vector<std::string> kTimePerDiv = {
    "5 Sec",    "2.5 Sec",  "1 Sec",    "500 mSec", "250 mSec", "100 mSec", "50 mSec", "25 mSec", "10 mSec", "5 mSec",
    "2.5 mSec", "1 mSec",   "500 uSec", "250 uSec", "100 uSec", "50 uSec",  "25 uSec", "10 uSec", "5 uSec",  "2.5uSec",
    "1 uSec",   "500 nSec", "250 nSec", "100 nSec", "50 nSec",  "25 nSec",  "10 nSec", "5 nSec"};

const std::vector<std::string> kLogicRates = {
    "EXT Clock",   "1Hz 1S",       "2.5Hz 400mS",  "5Hz 200mS",   "10 Hz 100mS",   "25 Hz 40mS",  "50 Hz 20mS",
    "100 Hz 10mS", "250 Hz 4mS",   "500 Hz 2mS",   "1 KHz 1mS",   "2.5 KHz 400uS", "5 KHz 200uS", "10K Hz 100uS",
    "25 KHz 40uS", "50 KHz 20uS",  "100 KHz 10uS", "250 KHz 4uS", "500 KHz 2uS",   "1 MHz 1uS",   "2.5 MHz 400nS",
    "5 MHz 200nS", "10 MHz 100nS", "25 MHz 40nS",  "50 MHz 20nS", "100 MHz 10nS",  "200MHz 5nS"};

const std::vector<std::string> kVolts[4] = {
    {"5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV", "50 mV", "20 mV", "10 mV", "5 mV", "2 mV"},
    {"50 V", "20 V", "10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV", "50 mV", "20 mV"},
    {"500 V", "200 V", "100 V", "50 V", "20 V", "10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV"},
    {"5000 V", "2000 V", "1000 V", "500 V", "200 V", "100 V", "50 V", "20 V", "10 V", "5 V", "2 V"},
};
// Empty list returned for an unknown probe, so the caller still gets a reference that stays valid.
const std::vector<std::string> kNone;

const std::vector<std::string> kProbes = {"x1", "x10", "x100", "x1000"};

} // namespace

std::string memoryDepthText(int number) {
    return number >= 0 && number < static_cast<int>(kMemory.size()) ? kMemory[static_cast<std::size_t>(number)]
                                                                    : kMemory[0];
}

const std::vector<std::string>& memoryDepthTexts() {
    return kMemory;
}

const std::vector<int>& logicMemoryNumbers() {
    static const std::vector<int> numbers{0, 1, 3, 4, 5, 6};
    return numbers;
}

bool isLogicMemoryNumber(int number) {
    return logicMemoryEntry(number) >= 0;
}

std::vector<std::string> logicMemoryDepthTexts() {
    std::vector<std::string> texts;
    for (int number : logicMemoryNumbers())
        texts.push_back(memoryDepthText(number));
    return texts;
}

int logicMemoryEntry(int number) {
    const std::vector<int>& numbers = logicMemoryNumbers();
    const auto at = std::find(numbers.begin(), numbers.end(), number);
    // Example: number 3 is found at position 2, while number 2 is not in the list and gives -1.
    return at == numbers.end() ? -1 : static_cast<int>(at - numbers.begin());
}

std::string timePerDivText(int index) {
    // Index 19 is shown with a blank that its list entry "2.5uSec" lacks.
    if (index == 19)
        return "2.5 uSec";
    return index >= 0 && index < 27 ? kTimePerDiv[static_cast<std::size_t>(index)] : kTimePerDiv[27];
}

const std::vector<std::string>& timePerDivChoices() {
    return kTimePerDiv;
}

std::string logicSampleRateText(int index) {
    // Indices 0, 13, 17 and 26 take texts of their own instead of their list entries. Index 26 has
    // to be handled here, because the range test below would send it to entry 25.
    switch (index) {
    case 0:
        return "Ext Clock";
    case 13:
        return "10 KHz 100uS";
    case 17:
        return "250 KHz 4umS";
    case 26:
        return "200 MHz 5nS";
    default:
        break;
    }
    return index > 0 && index < 25 ? kLogicRates[static_cast<std::size_t>(index)] : kLogicRates[25];
}

const std::vector<std::string>& logicSampleRateChoices() {
    return kLogicRates;
}

std::string voltsPerDivText(int probe, int index) {
    if (probe < 0 || probe > 3)
        return {};
    const std::vector<std::string>& texts = kVolts[probe];
    // Index 0 is the fallback, so the test starts at 1.
    return index >= 1 && index <= 10 ? texts[static_cast<std::size_t>(index)] : texts[0];
}

const std::vector<std::string>& voltsPerDivChoices(int probe) {
    return probe >= 0 && probe <= 3 ? kVolts[probe] : kNone;
}

std::string probeText(int probe) {
    // A probe outside 0..3 shows as "x10", entry 1.
    return probe >= 0 && probe <= 3 ? kProbes[static_cast<std::size_t>(probe)] : kProbes[1];
}

const std::vector<std::string>& probeTexts() {
    return kProbes;
}

std::string penWidthChoices() {
    const double h = ModuleHost::desktopPixelHimetric();
    std::string list = "1";
    // Example: with h = 26.5, w = 10 gives 26 and w = 12 gives 31 (31.8 truncated). Sixteen widths
    // follow the leading "1".
    for (int w = 10; w <= 40; w += 2)
        list += "," + std::to_string(static_cast<long long>(std::trunc(w * h / 10.0)));
    return list;
}

std::string joinChoices(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        out += texts[i];
    }
    return out;
}

} // namespace corvanta::settingstables

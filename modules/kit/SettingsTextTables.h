#pragma once
#include <string>
#include <vector>

// The value texts and choice lists of the settings texts that several modules write: memory
// depths, time per division, the logic sample rates, volts per division, probe factors and the
// pen-width list. A value text shows a setting; its list entry is what the editor offers and what a
// returned value is looked up in. A few value texts differ from their entry ("2.5 uSec" and
// "2.5uSec"): such a value read back unchanged matches no entry and leaves its setting alone.
// Indices outside a table give the table's fallback text, never a read out of range.
namespace corvanta::settingstables {

// "2K", "4K", "8K", "16K", "32K", "64K", "128K", "256K", "512K", "1M", "2M" for 0..10; "2K" else.
std::string memoryDepthText(int number);
const std::vector<std::string>& memoryDepthTexts();
// The memory numbers the logic analyzer and the generator have, shortest first: 2K and 4K, and
// 16K to 128K (0, 1, 3, 4, 5, 6); their pages list these depths and no other number is stored.
const std::vector<int>& logicMemoryNumbers();
bool isLogicMemoryNumber(int number);
// Their depth texts in that order ("2K", "4K", "16K", .. "128K"), and the position of a number
// among them (-1 for a number the models do not have).
std::vector<std::string> logicMemoryDepthTexts();
int logicMemoryEntry(int number);

// Time per division 0 (5 s) .. 27 (5 ns); 27 and any other index "5 nSec".
std::string timePerDivText(int index);
// The 28 list entries.
const std::vector<std::string>& timePerDivChoices();

// Logic sample rates 0 (external clock) .. 26 (200 MHz); 25 and any other index "100 MHz 10nS".
std::string logicSampleRateText(int index);
// The 27 list entries.
const std::vector<std::string>& logicSampleRateChoices();

// Volts per division of probe 0..3 (x1 .. x1000) at index 0..10; an index outside 1..10 shows
// index 0; a probe outside 0..3 gives an empty text.
std::string voltsPerDivText(int probe, int index);
// The eleven texts of the probe; empty for a probe outside 0..3.
const std::vector<std::string>& voltsPerDivChoices(int probe);

// "x1", "x10", "x100", "x1000" for 0..3; "x10" else.
std::string probeText(int probe);
const std::vector<std::string>& probeTexts();

// The editor's list of pen widths: "1", then trunc(w x h / 10) for w = 10, 12, .., 40 with h the
// width of one desktop pixel in HIMETRIC units (ModuleHost).
std::string penWidthChoices();

// The texts joined by ",".
std::string joinChoices(const std::vector<std::string>& texts);

} // namespace corvanta::settingstables

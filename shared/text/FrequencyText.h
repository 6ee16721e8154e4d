#pragma once
#include <string>
#include <string_view>

// Frequencies and times as texts with an SI prefix ("%9.5f%cHz", "%9.5f%cs"), and typed
// frequencies: the generator's page shows its DDS frequencies and its counters' readings with
// them, the main program its measured frequencies. Free functions, no state, no C locale: a
// decimal-comma locale changes nothing.

namespace corvanta {

// A typed frequency in Hz. The text is lower-cased and its blanks and tabs removed; a final "hz"
// is dropped (a "z" without the "h" before it fails); then a last "k", "m", "g" or "t" multiplies
// by 10^3, 10^6, 10^9, 10^12 ("m" is mega: the text was lower-cased). The rest must be a number
// text (digits and points only: no sign, no exponent) and is read as a decimal number up to its
// second point ("1.2.3" is 1.2). FALSE, hz unchanged, for an empty rest at any step.
bool ParseFrequencyText(std::string_view text, double& hz);

// "%9.5f%cHz" of the frequency scaled by 1000 up to four times while it is at least 1000, with
// the prefix letter of the steps taken (UnitPrefixLetter): 998.378055 gives "998.37806 Hz",
// 50000009.8 " 50.00001MHz", 0 "  0.00000 Hz".
std::string FormatFrequencyText(double hz);

// The prefix of n steps of 1000 up: 1 'K', 2 'M', 3 'G', 4 'T', any other a blank.
char UnitPrefixLetter(int steps);

// "%9.5f%cs" of the time scaled by 1000 up to four times while it is below 1, with the prefix
// m, u, n, p of the steps taken: 0.0025 gives "  2.50000ms", 0 "  0.00000ps", 2 "  2.00000 s".
std::string FormatPeriodText(double seconds);

} // namespace corvanta

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Time and volt texts and the number checks under them.
// Every function is free, keeps no state and never consults the C locale: the results are the
// same under "C" and under a decimal-comma locale. Text arguments are UTF-8; letters are compared
// as ASCII.
namespace corvanta {

// Time unit codes.
enum TimeUnitCode : int {
    TimeUnitPicoseconds = 0,
    TimeUnitNanoseconds = 1,
    TimeUnitMicroseconds = 2,
    TimeUnitMilliseconds = 3,
    TimeUnitSeconds = 4,
};

// Non-empty, and only decimal digits, '.' and blanks (several points are allowed). A sign, an
// exponent, a tab or any letter makes it FALSE. A null C string is FALSE.
bool IsNumberText(std::string_view text);
bool IsNumberText(const char* text);

// The text is a valid time entry for the find toolbar: lower-cased with blanks and tabs removed,
// a number followed by 's', with an optional prefix n, u, m or k ('10ns', '2.5 us', '3ms', '1s',
// '5ks'; not '5ps', 'ms', '10n'). The number must hold at least one digit ('.s' is refused).
bool IsTimeText(std::string text);

// Lower-cases the text and removes blanks and tabs. A trailing 's' is removed and makes the unit
// seconds; then a last letter p, n, u or m sets picoseconds, nanoseconds, microseconds or
// milliseconds and is removed; a text with neither is a count of picoseconds ('7' is 7 ps). The
// number part must pass IsNumberText and hold a digit; its leading decimal number (digits, an
// optional point and digits, as atof would read it) is converted exactly in decimal and truncated
// towards zero: '10ns' 10000, '1.5 US' 1500000, '1.001ns' 1001, '2s' 2000000000000, '7p' 7.
// FALSE, out unchanged, for an empty or malformed text ('s', 'm', '5ks', '1e3s', '-1ns') and for a
// value above INT64_MAX picoseconds.
bool TimeStringToPicoseconds(std::string text, std::int64_t& picoseconds);

// TimeStringToPicoseconds of a text whose number part is one number: FALSE, out unchanged, for one
// with a second point ('0.01.5us'), which TimeStringToPicoseconds reads as far as that point.
// Digits below the picosecond are truncated as there: '12.5005ns' gives 12500.
bool TimeStringToOneNumberPicoseconds(std::string text, std::int64_t& picoseconds);

// TimeStringToPicoseconds of a text that is a whole number of picoseconds: FALSE, out unchanged,
// also for one with a non-zero digit below the picosecond ('1.0005ns', '0.5'), which
// TimeStringToPicoseconds truncates, and for one with a second point ('10.0.5ns'), which it reads
// as far as the second point. '10.5ns' gives 10500, '1.5000ns' 1500.
bool TimeStringToWholePicoseconds(std::string text, std::int64_t& picoseconds);

// Converts a picosecond count in place into steps of a time unit: value x 10^-(3 x unit) / step,
// computed exactly and truncated towards zero (unit 1 and step 1 give whole nanoseconds). Returns
// the new value, also stored. A step of 0, a unit outside 0..4 or a result outside the 64-bit
// range gives nullopt and leaves the value unchanged.
std::optional<std::int64_t> PsToTimeUnits(std::int64_t& value, std::int64_t step, int unit);

// "%3.2f%cs" / "%3.2f%cV" of the value scaled to a prefix, without the C locale: a magnitude of
// 1 and above keeps a blank prefix, a smaller one is multiplied by 1000 up to four times, stopping
// as soon as it reaches 1, with the prefixes m, u, n, p (zero and magnitudes below 1e-12 give p).
// 0.0025 s gives "2.50ms", -0.0025 s "-2.50ms", 12.5 V "12.50 V", 0 V "0.00pV", 1500 s
// "1500.00 s". Not-a-number and infinities give what printf gives ("nanps", "inf s").
void FormatSecondsText(double seconds, std::string& text);
void FormatVoltsText(double volts, std::string& text);

// Non-empty, IsNumberText after lower-casing, and the integer value of its leading digits (after
// leading blanks, as atoi reads it) lies in [minimum, maximum], both ends included. A text without
// leading digits (' ', '.5') is FALSE; a value too large for 32 bits is out of range, never
// wrapped.
bool IsIntegerInRange(std::string text, std::int32_t minimum, std::int32_t maximum);

// The text without the characters '0' to '9'.
std::string StripDigits(std::string text);

} // namespace corvanta

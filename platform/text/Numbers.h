#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Locale-free number parsing and formatting (std::from_chars / std::to_chars). Qt switches the C
// library's locale to the user's, under which atof, strtod and printf's %f read and write a
// decimal comma; texts, documents, profiles and settings texts must not change with it.
namespace corvanta::text {

enum class ParseError {
    None,
    Empty,      // nothing but blanks
    Invalid,    // not a number, or characters after it
    OutOfRange, // a number that does not fit the type (or a double beyond the finite range)
};

template <class T> struct ParseResult {
    T value{};
    ParseError error = ParseError::Empty;

    bool ok() const { return error == ParseError::None; }
    explicit operator bool() const { return ok(); }
    T valueOr(T fallback) const { return ok() ? value : fallback; }
};

// Whole-text parsers. Blanks (space, tab) before and after the number are skipped; an optional
// '+' or '-' (not '-' for the unsigned ones) precedes decimal digits. Doubles take the forms
// "12", "-1.5", ".5", "5.", "1e-3", "2.5E+6"; "inf", "nan" and hexadecimal forms are Invalid.
// On failure value is 0.
ParseResult<int> parseInt(std::string_view text);
ParseResult<std::int64_t> parseInt64(std::string_view text);
ParseResult<unsigned> parseUInt(std::string_view text);
ParseResult<std::uint64_t> parseUInt64(std::string_view text);
ParseResult<double> parseDouble(std::string_view text);

// Prefix readers in place of atoi/atol/atof: skip leading white space (" \t\n\v\f\r"), read the
// longest leading decimal number, ignore the rest; 0 when no number starts the text. An integer
// beyond the type's range is clamped to it; a double beyond the finite range gives +-infinity, one
// below the smallest subnormal gives 0 (as strtod). consumed (optional) receives the number of
// characters used, 0 when no number was read.
int leadingInt(std::string_view text, std::size_t* consumed = nullptr);
std::int64_t leadingInt64(std::string_view text, std::size_t* consumed = nullptr);
double leadingDouble(std::string_view text, std::size_t* consumed = nullptr);

// printf-like formatting, always with a decimal point. width is printf's field width: the text is
// padded with blanks on the left up to width characters, or on the right when width is negative
// (printf's '-' flag); never cut. A negative precision means printf's default, 6.
std::string formatFixed(double value, int width = 0, int precision = 6);      // "%*.*f"
std::string formatGeneral(double value, int width = 0, int precision = 6);    // "%*.*g"
std::string formatScientific(double value, int width = 0, int precision = 6); // "%*.*e"
// The shortest text that parseDouble reads back to exactly the same value ("0.1", "1e+300").
std::string formatShortest(double value);
std::string formatInt(std::int64_t value, int width = 0);   // "%*lld"
std::string formatUInt(std::uint64_t value, int width = 0); // "%*llu"

// printf with the whole format under the "C" locale, for formats that the functions above do not
// cover ("%3.2f%cs", "%08.3f", "%f~%f"). Thread-safe: the C locale is installed for the calling
// thread only (uselocale) for the duration of the call.
std::string formatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace corvanta::text

#pragma once

#include <filesystem>
#include <string>

namespace corvanta::text {

// A C library locale whose decimal point is a comma, for tests that prove a parser or formatter
// ignores the locale. scripts/setup generates de_DE.UTF-8; on a machine without it (or any other
// installed comma locale) one is compiled with localedef into a private folder, which LOCPATH
// points the C library at while this object lives. Finding one leaves LC_ALL at "C".
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // The locale's name; empty when none is installed and localedef could not make one.
    const std::string& name() const { return m_name; }

    // Switches LC_ALL to the locale; true when it took and the decimal point is a comma.
    bool apply() const;

private:
    std::string m_name;
    std::filesystem::path m_madeFolder;
};

// Whether the current C locale writes a decimal comma.
bool decimalPointIsComma();

} // namespace corvanta::text

/*
 * Handles condition file names: it recognizes names ending in ".yfd", turns a typed name into one,
 * picks a free name by putting a counter before the first dot, and gives the form the browser
 * shows. Every comparison folds only ASCII case, through the two shared helpers in the unnamed
 * namespace, and no function keeps state.
 */
#include "ConditionFileNames.h"

#include <algorithm>

namespace corvanta::finder {

namespace {

char lower(char c) {
    // Only 'A' to 'Z' are folded; any other byte, non-ASCII included, compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool endsWithYfd(const std::string& name) {
    static const std::string ext = ".yfd";
    if (name.size() < ext.size())
        return false;
    return equalsNoCase(name.substr(name.size() - ext.size()), ext);
}

} // namespace

bool isConditionFileName(const std::string& name) {
    // The "> 4" refuses ".yfd" itself, which has nothing before the extension.
    return name.size() > 4 && endsWithYfd(name);
}

std::string uniqueFileName(const std::string& name, const std::vector<std::string>& taken) {
    const auto isTaken = [&taken](const std::string& candidate) {
        return std::any_of(taken.begin(), taken.end(),
                           [&candidate](const std::string& t) { return equalsNoCase(t, candidate); });
    };
    if (!isTaken(name))
        return name;
    const std::size_t dot = name.find('.');
    // With no dot, or only a leading one, there is no place for the counter, so a taken name gives
    // an empty result.
    if (dot == std::string::npos || dot == 0)
        return {};
    for (int counter = 1; counter < 100000; ++counter) {
        // The counter goes before the first dot, so "a.b.yfd" tries "a1.b.yfd", then "a2.b.yfd".
        const std::string candidate = name.substr(0, dot) + std::to_string(counter) + name.substr(dot);
        if (!isTaken(candidate))
            return candidate;
    }
    // All of 1 to 99999 taken also gives an empty name.
    return {};
}

std::string conditionFileNameFor(const std::string& typed) {
    // The two-character constructor keeps the NUL; a plain literal would end at it and search for
    // '/' only.
    if (typed.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return {}; // a path, not a name: a file is renamed within its folder only
    if (endsWithYfd(typed) && typed.size() > 4)
        return typed;
    std::string base = typed;
    // The search starts at index 1 so a leading dot stays in the base: ".x" gives ".x.yfd".
    const std::size_t dot = base.find('.', 1);
    if (dot != std::string::npos)
        base.erase(dot);
    return base + ".yfd";
}

std::string browserDisplayName(const std::string& name) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return name;
    std::string shown = name;
    std::transform(shown.begin(), shown.end(), shown.begin(), lower);
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z')
        shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    return shown;
}

} // namespace corvanta::finder

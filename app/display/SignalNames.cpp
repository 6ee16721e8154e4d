/*
 * Splits signal names into a stem and a trailing number, orders names so that numbered siblings
 * sort by value, and proposes free names for buses and renamed signals. SplitNameNumber is the
 * core that CompareItemNames and ProposeBusName build on. The naming functions ask the caller's
 * NameFree predicate about each candidate and append counters until one is free. Lengths and cuts
 * count UTF-8 characters, not bytes.
 */
#include "SignalNames.h"

#include <climits>

namespace corvanta {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a byte starts a character (is not a UTF-8 continuation byte).
bool startsCharacter(char c) {
    // Continuation bytes have the form 10xxxxxx, and every other byte begins a character, so each
    // ASCII byte counts as one character.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The byte position where the last character of `text` begins (0 for an empty text).
std::size_t lastCharacterStart(std::string_view text) {
    std::size_t at = text.size();
    // Steps back over continuation bytes to the lead byte; a text made only of continuation bytes
    // gives 0.
    while (at > 0) {
        --at;
        if (startsCharacter(text[at]))
            break;
    }
    return at;
}

std::uint64_t valueOf(std::string_view digits) {
    std::uint64_t v = 0;
    for (char c : digits) {
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Saturates at UINT64_MAX instead of wrapping; ordering compares the digit strings
        // themselves, so an overflowing value does not affect sorting.
        if (v > (UINT64_MAX - d) / 10)
            return UINT64_MAX;
        v = v * 10 + d;
    }
    return v;
}

// Compares two digit strings by their value (any length).
int compareDigits(std::string_view a, std::string_view b) {
    // Drops leading zeros but keeps one digit, so "000" becomes "0"; then the longer string is the
    // larger value and equal lengths compare as text, e.g. "007" equals "7" and "9" is less than
    // "10".
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareText(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        n += startsCharacter(c) ? 1 : 0;
    return n;
}

std::string Utf8Left(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (startsCharacter(text[i])) {
            // Cuts at the lead byte of the character after the first `characters`, so the last
            // kept character keeps all its bytes; 0 gives an empty string.
            if (seen == characters)
                return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

std::string CutItemText(std::string_view text, std::size_t characters) {
    return Utf8Left(text, characters);
}

NameNumber SplitNameNumber(std::string_view name) {
    NameNumber out;
    if (name.empty())
        return out;
    const std::size_t n = name.size();

    std::size_t digitsStart = n;
    while (digitsStart > 0 && isDigit(name[digitsStart - 1]))
        --digitsStart;
    if (digitsStart < n) {
        out.hasNumber = true;
        out.digits = std::string(name.substr(digitsStart));
        out.number = valueOf(out.digits);
        const std::string_view before = name.substr(0, digitsStart);
        // A stem needs at least two characters: "CH12" gives stem "CH" and number 12, while "A12"
        // has the number but is not usable, so it never shares a stem with other names.
        if (Utf8Length(before) >= 2) {
            out.stem = std::string(before);
            out.usable = true;
        }
        return out;
    }

    const char last = name.back();
    // Handles a bracketed number: "D(3)" gives stem "D" and digits "3", and the two brackets need
    // not be of the same kind; "12)" has a number but no stem.
    if (Utf8Length(name) > 2 && (last == ')' || last == ']' || last == '}')) {
        const std::size_t close = n - 1;
        std::size_t start = close;
        while (start > 0 && isDigit(name[start - 1]))
            --start;
        if (start < close) {
            const std::string_view digits = name.substr(start, close - start);
            if (start == 0) {
                out.hasNumber = true;
                out.digits = std::string(digits);
                out.number = valueOf(digits);
                return out;
            }
            const char open = name[start - 1];
            if (open == '(' || open == '[' || open == '{') {
                out.hasNumber = true;
                out.digits = std::string(digits);
                out.number = valueOf(digits);
                out.stem = std::string(name.substr(0, start - 1));
                out.usable = true;
                return out;
            }
        }
    }

    // Without a number the stem is the name minus its last character, e.g. "Clock" gives "Cloc".
    out.stem = std::string(name.substr(0, lastCharacterStart(name)));
    out.usable = true;
    return out;
}

int CompareItemNames(std::string_view a, std::string_view b) {
    const NameNumber x = SplitNameNumber(a);
    const NameNumber y = SplitNameNumber(b);
    // Under the same stem a name without a number comes first and numbered ones go by value, so
    // "CH2" sorts before "CH10"; anything else uses plain byte order.
    if (x.usable && y.usable && x.stem == y.stem && (x.hasNumber || y.hasNumber)) {
        if (x.hasNumber != y.hasNumber)
            return x.hasNumber ? 1 : -1;
        return compareDigits(x.digits, y.digits);
    }
    return compareText(a, b);
}

std::string FirstFreeNumberedName(const std::string& base, const NameFree& free) {
    std::string candidate;
    // Tries base "0", base "1" and so on; at INT_MAX it returns the candidate even when it is
    // taken.
    for (int counter = 0;; ++counter) {
        candidate = base + std::to_string(counter);
        if (free(candidate) || counter == INT_MAX)
            return candidate;
    }
}

std::optional<std::string> ProposeBusName(const std::vector<std::string>& members, const NameFree& free) {
    if (members.empty())
        return std::nullopt;
    bool matched = true;
    std::string stem;
    for (std::size_t i = 0; i < members.size() && matched; ++i) {
        const NameNumber split = SplitNameNumber(members[i]);
        if (!split.usable || !split.hasNumber)
            matched = false;
        else if (i == 0)
            stem = split.stem;
        else if (split.stem != stem)
            matched = false;
    }
    const std::size_t k = members.size();
    // A single member keeps its own name when free, else gets e.g. "Clk0", "Clk1".
    if (k == 1) {
        if (free(members[0]))
            return members[0];
        return FirstFreeNumberedName(members[0], free);
    }
    if (!matched)
        return std::nullopt;
    // Several members need one shared usable stem and a number each; the name is the stem plus the
    // bit range, e.g. "CH0" to "CH3" give "CH[3:0]", or "CH0[3:0]" and so on when that is taken.
    const std::string range = "[" + std::to_string(k - 1) + ":0]";
    if (free(stem + range))
        return stem + range;
    std::string candidate;
    for (int counter = 0;; ++counter) {
        candidate = stem + std::to_string(counter) + range;
        if (free(candidate) || counter == INT_MAX)
            return candidate;
    }
}

std::string RenamedName(const std::string& typed, int k, int i, const NameFree& free) {
    // With several items the index is appended: typed "Sig" with i 2 gives "Sig2"; if that is
    // taken a counter follows, giving "Sig20", then "Sig21".
    const std::string candidate = k < 2 ? typed : typed + std::to_string(i);
    if (free(candidate))
        return candidate;
    return FirstFreeNumberedName(candidate, free);
}

} // namespace corvanta

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name rules of signals and buses in the signal trees: how a name splits into a stem and a
// number, how bus members sort, which name a new bus or a renamed signal gets. Names are UTF-8;
// "character" below means a code point, so a name is never cut inside one.
namespace corvanta {

// A name taken apart at its number. Usable names have a stem that groups them with others
// (CH12 is CH and 12; D[3] is D and 3); a name is not usable when a single character (or none)
// stands before its trailing digits.
struct NameNumber {
    std::string stem;
    bool usable = false;
    bool hasNumber = false;
    std::string digits;       // the number's digits as written
    std::uint64_t number = 0; // their value, saturated
};

// SplitNameNumber:
//  - an empty name: not usable, no number;
//  - trailing digits: the number; usable with the text before them as stem when at least two
//    characters stand there;
//  - else a name longer than two characters ending in ')', ']' or '}' right after digits: the
//    number; after an opening bracket the stem is the text before that bracket, digits at the very
//    start make the name unusable, any other character before the digits means no number after all;
//  - every other name: no number, usable, the stem is the name without its last character.
NameNumber SplitNameNumber(std::string_view name);

// The order of bus members when sorting: two usable names of one stem (compared case-sensitively)
// sort the one without a number first and numbers by value; all other pairs compare as text
// (bytes, case-sensitive). Negative, 0 or positive.
int CompareItemNames(std::string_view a, std::string_view b);

// Tells whether a name is free (no other label of the device has it, letter case ignored).
using NameFree = std::function<bool(const std::string& name)>;

// `base` followed by the smallest counter from 0 that makes it free ("%s%d"). When no counter up
// to the largest int gives a free name the last candidate is used.
std::string FirstFreeNumberedName(const std::string& base, const NameFree& free);

// The name of a new bus from its members' names in bit order: all of one stem with numbers gives
// "stem[k-1:0]" (or "stem<n>[k-1:0]" with the first free counter n); a single member gives its own
// name with the first free counter; anything else gives no name (the bus keeps "Bus<n>").
std::optional<std::string> ProposeBusName(const std::vector<std::string>& members, const NameFree& free);

// The name a rename gives the i-th of k checked signals: the typed text (k < 2) or typed text and
// i, and when that is taken the first free counter after it.
std::string RenamedName(const std::string& typed, int k, int i, const NameFree& free);

// The characters of an item's text that a re-insertion keeps: 48 for moves, sorting and bus
// creation, 127 when a dissolved bus lets its members go (the label's name stays whole).
inline constexpr std::size_t ItemTextChars = 48;
inline constexpr std::size_t LiftedItemTextChars = 127;
// An item's text as the tree keeps it: at most that many characters.
std::string CutItemText(std::string_view text, std::size_t characters = ItemTextChars);

// The number of characters of a UTF-8 text and its first n characters.
std::size_t Utf8Length(std::string_view text);
std::string Utf8Left(std::string_view text, std::size_t characters);

} // namespace corvanta

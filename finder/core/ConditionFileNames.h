#pragma once
#include <string>
#include <vector>

// The names the finder's file browser gives and shows condition files by.
namespace corvanta::finder {

// True for a name longer than ".yfd" that ends in ".yfd", in any case.
bool isConditionFileName(const std::string& name);

// A name not yet among `taken` (compared ignoring case): the name itself, or the counter 1, 2, ...
// put before its first '.' ("NewFind.yfd", "NewFind1.yfd", "NewFind2.yfd"). A taken name that has
// no '.' after its first character gives an empty name.
std::string uniqueFileName(const std::string& name, const std::vector<std::string>& taken);

// What a typed name becomes: a name that does not end in ".yfd" (any case) loses everything from
// its first '.' after the first character and gets ".yfd" ("plan" and "plan.txt" give "plan.yfd").
// A name holding '/' (or a NUL) would name another folder's file: it gives an empty name.
std::string conditionFileNameFor(const std::string& typed);

// How the browser shows a name: one without any lower-case letter with its first letter upper
// case and the rest lower case ("README.YFD" as "Readme.yfd"); any other name as it is.
std::string browserDisplayName(const std::string& name);

} // namespace corvanta::finder

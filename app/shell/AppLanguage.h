#pragma once
#include <string>

// The language index of the whole system (0 Traditional Chinese, 1 English, 2 Simplified
// Chinese), its profile names, and the main program's bundles and help-file suffixes.
namespace corvanta::shell {

// "Chinese_CHT" gives 0, "Chinese_PRC" 2, every other text (also "English_USA" and "") 1.
int LanguageNameToIndex(const std::string& name);
// 0 gives "Chinese_CHT", 2 "Chinese_PRC", every other index "English_USA".
std::string LanguageIndexToName(int index);
// The main program's bundle: "YMSO_CHT" for 0, "YMSO_CHS" for 2, "YMSO_ENU" for every other index.
std::string LanguageBundleName(int index);
// "_CHT.html", "_ENU.html", "_CHS.html" (English for every other index): the hot-key pages are
// plain HTML, which every Linux desktop opens in its browser.
std::string HelpFileSuffix(int index);

// Profile "System"/"Language" with its default "Chinese_CHT".
inline constexpr const char* LanguageSection = "System";
inline constexpr const char* LanguageKey = "Language";
inline constexpr const char* DefaultLanguageName = "Chinese_CHT";

// The index stored in the current profile (the default when there is no profile).
int LoadLanguageIndex();
// Writes the index's name to the profile only when the stored name maps to another index, so an
// unknown stored name survives unless the user changed the language. True when it wrote.
bool SaveLanguageSetting(int index);

} // namespace corvanta::shell

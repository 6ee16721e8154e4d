/*
 * Maps the system's three language indexes to their profile names, bundle names and help-file
 * suffixes. Each mapping falls back to English for any other value. The index is loaded from, or
 * stored to, the current profile's language entry.
 */
#include "shell/AppLanguage.h"

#include "profile/Profile.h"

namespace corvanta::shell {

int LanguageNameToIndex(const std::string& name) {
    if (name == "Chinese_CHT")
        return 0;
    if (name == "Chinese_PRC")
        return 2;
    return 1;
}

std::string LanguageIndexToName(int index) {
    if (index == 0)
        return "Chinese_CHT";
    if (index == 2)
        return "Chinese_PRC";
    return "English_USA";
}

std::string LanguageBundleName(int index) {
    if (index == 0)
        return "YMSO_CHT";
    if (index == 2)
        return "YMSO_CHS";
    return "YMSO_ENU";
}

std::string HelpFileSuffix(int index) {
    if (index == 0)
        return "_CHT.html";
    if (index == 2)
        return "_CHS.html";
    return "_ENU.html";
}

int LoadLanguageIndex() {
    const Profile* profile = Profile::current();
    const std::string name = profile ? profile->getString(LanguageSection, LanguageKey, DefaultLanguageName)
                                     : std::string(DefaultLanguageName);
    return LanguageNameToIndex(name);
}

bool SaveLanguageSetting(int index) {
    Profile* profile = Profile::current();
    if (!profile)
        return false;
    const std::string stored = profile->getString(LanguageSection, LanguageKey, DefaultLanguageName);
    // Indexes are compared, not names: a stored "German" maps to 1, so saving 1 leaves it
    // untouched and returns false.
    if (LanguageNameToIndex(stored) == index)
        return false;
    return profile->writeString(LanguageSection, LanguageKey, LanguageIndexToName(index));
}

} // namespace corvanta::shell

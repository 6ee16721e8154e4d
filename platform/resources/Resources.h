#pragma once
#include "LanguageBundle.h"

#include <memory>
#include <string>

class QImage;

// The process's language: where the bundles are, which bundle is current (the resource handle), and the texts for missing strings.
namespace corvanta::resources {

// The system's language index (profile "System"/"Language").
enum LanguageIndex : int { TraditionalChinese = 0, English = 1, SimplifiedChinese = 2 };

// "CHT" for 0, "CHS" for 2, "ENU" for every other index.
const char* languageSuffix(int languageIndex);
// The bundle name of a library in a language: bundleName("Kivaro", 0) is "Kivaro_CHT".
std::string bundleName(const std::string& baseName, int languageIndex);

// The folder of the bundles: the one set with setLanguageDirectory, else the default.
std::string languageDirectory();
// <the program's folder>/../share/corvanta/lang, cleaned of "..": beside the program as installed
// (and in the build tree, which mirrors it). The program's folder is
// QCoreApplication::applicationDirPath(), or the executable's folder before a QCoreApplication
// exists. Never a search path.
std::string defaultLanguageDirectory();
// An explicit folder (tests, a program that knows better); an empty text goes back to the default.
void setLanguageDirectory(const std::string& directory);

// The current bundle (the resource handle); null until one is set, and after a failed load.
// Process-wide, as the class library's resource handle was: set it from the user-interface
// thread; worker threads load through a bundle they hold instead.
std::shared_ptr<const LanguageBundle> current();
// Makes the bundle current and returns the one that was.
std::shared_ptr<const LanguageBundle> setCurrent(std::shared_ptr<const LanguageBundle> bundle);

// "Error Loading String: %d" and its yes/no form "Error Loading String: %d,Continue ?".
std::string errorLoadingString(unsigned int id);
std::string errorLoadingStringContinue(unsigned int id);

// From the current bundle: the string, or errorLoadingString(id) (also with no current bundle).
std::string loadString(unsigned int id);
// The same for a yes/no question: the string, or errorLoadingStringContinue(id).
std::string loadQuestionString(unsigned int id);
// LoadStringOrError: out becomes the string or errorLoadingString(id); true when it was found.
bool loadStringOrError(unsigned int id, std::string& out);
// An image of the current bundle; null when missing.
QImage loadImage(unsigned int id);

} // namespace corvanta::resources

namespace corvanta {

// "Make this library the resource handle, then restore it": makes a bundle current for its
// scope and puts the previous one back when it ends (also when that was none). Scopes nest.
class ResourceScope {
public:
    explicit ResourceScope(std::shared_ptr<const LanguageBundle> bundle);
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

    const std::shared_ptr<const LanguageBundle>& previous() const { return m_previous; }

private:
    std::shared_ptr<const LanguageBundle> m_previous;
};

} // namespace corvanta

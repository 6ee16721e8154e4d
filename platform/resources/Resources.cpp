/*
 * Keeps the process-wide language state behind one mutex: an explicit bundle folder, if set, and
 * the current bundle, each read or written only while locked. Lookups copy the current bundle's
 * shared pointer, then search it without the lock and fall back to the fixed error texts when
 * there is no bundle or no such string. ResourceScope swaps a bundle in on construction and swaps
 * the saved one back on destruction.
 */
#include "Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>

#include <filesystem>
#include <mutex>

namespace corvanta::resources {
namespace {

std::mutex g_mutex;
std::string g_directory;
std::shared_ptr<const LanguageBundle> g_current;

QString programFolder()
{
    // applicationDirPath needs an instance; before one exists the /proc/self/exe link gives the
    // executable, and a failed read gives an empty folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? QString() : QString::fromStdString(exe.parent_path().string());
}

} // namespace

const char* languageSuffix(int languageIndex)
{
    switch (languageIndex) {
    case TraditionalChinese:
        return "CHT";
    case SimplifiedChinese:
        return "CHS";
    default:
        return "ENU";
    }
}

std::string bundleName(const std::string& baseName, int languageIndex)
{
    return baseName + "_" + languageSuffix(languageIndex);
}

std::string defaultLanguageDirectory()
{
    return QDir::cleanPath(programFolder() + QStringLiteral("/../share/corvanta/lang")).toStdString();
}

std::string languageDirectory()
{
    {
        // The lock is dropped before the default is built, so the Qt path calls run unlocked; an
        // empty setting means the default.
        std::lock_guard lock(g_mutex);
        if (!g_directory.empty())
            return g_directory;
    }
    return defaultLanguageDirectory();
}

void setLanguageDirectory(const std::string& directory)
{
    std::lock_guard lock(g_mutex);
    g_directory = directory;
}

std::shared_ptr<const LanguageBundle> current()
{
    std::lock_guard lock(g_mutex);
    return g_current;
}

std::shared_ptr<const LanguageBundle> setCurrent(std::shared_ptr<const LanguageBundle> bundle)
{
    std::lock_guard lock(g_mutex);
    // The old bundle leaves through the return value, so its last reference is never dropped while
    // the mutex is held.
    std::swap(g_current, bundle);
    return bundle;
}

std::string errorLoadingString(unsigned int id)
{
    // The id goes through int as with %d, so 4294967295 prints as -1.
    return "Error Loading String: " + std::to_string(static_cast<int>(id));
}

std::string errorLoadingStringContinue(unsigned int id)
{
    return errorLoadingString(id) + ",Continue ?";
}

std::string loadString(unsigned int id)
{
    std::string text;
    loadStringOrError(id, text);
    return text;
}

std::string loadQuestionString(unsigned int id)
{
    // One copy of the current bundle serves the whole lookup, so a concurrent setCurrent cannot
    // release it midway.
    const auto bundle = current();
    std::string text;
    if (bundle && bundle->findString(id, text))
        return text;
    return errorLoadingStringContinue(id);
}

bool loadStringOrError(unsigned int id, std::string& out)
{
    const auto bundle = current();
    if (bundle && bundle->findString(id, out))
        return true;
    out = errorLoadingString(id);
    return false;
}

QImage loadImage(unsigned int id)
{
    const auto bundle = current();
    return bundle ? bundle->image(id) : QImage();
}

} // namespace corvanta::resources

namespace corvanta {

ResourceScope::ResourceScope(std::shared_ptr<const LanguageBundle> bundle)
    : m_previous(resources::setCurrent(std::move(bundle)))
{
}

ResourceScope::~ResourceScope()
{
    // Puts back the bundle saved at construction, discarding whatever is current now, even one set
    // inside the scope.
    resources::setCurrent(std::move(m_previous));
}

} // namespace corvanta

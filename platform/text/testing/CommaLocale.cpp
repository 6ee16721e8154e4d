/*
 * Finds or makes a C library locale with a decimal comma for tests. It tries a fixed list of
 * common names first, then every name `locale -a` prints, and last a de_DE locale compiled by
 * localedef into a temporary folder that LOCPATH points at. Each try goes through trySet, which
 * goes back to "C" on failure. The constructor always ends at "C", and apply switches to the found
 * name later.
 */
#include "text/testing/CommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvanta::text {

namespace {

// Switches LC_ALL to `name`; true when it took and uses a decimal comma. LC_ALL goes back to "C"
// when it does not.
bool trySet(const char* name) {
    // setlocale returns null for an unknown name, and the && then skips the comma check.
    if (std::setlocale(LC_ALL, name) && decimalPointIsComma())
        return true;
    std::setlocale(LC_ALL, "C");
    return false;
}

std::vector<std::string> installedLocales() {
    std::vector<std::string> names;
    // If popen fails, or "locale -a" prints nothing, the list is empty and the loop in the
    // constructor does nothing.
    if (FILE* list = ::popen("locale -a 2>/dev/null", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, list)) {
            std::string n(line);
            while (!n.empty() && (n.back() == '\n' || n.back() == '\r'))
                n.pop_back();
            names.push_back(n);
        }
        ::pclose(list);
    }
    return names;
}

} // namespace

bool decimalPointIsComma() {
    return std::string(std::localeconv()->decimal_point) == ",";
}

CommaLocale::CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "es_ES.UTF-8",
                             "it_IT.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8", "de_DE", "fr_FR"}) {
        if (trySet(name)) {
            m_name = name;
            break;
        }
    }
    if (m_name.empty()) {
        for (const auto& name : installedLocales()) {
            if (trySet(name.c_str())) {
                m_name = name;
                break;
            }
        }
    }
    if (m_name.empty()) {
        // localedef needs no root when it writes into a folder of our own.
        const auto folder = std::filesystem::temp_directory_path() / ("corvanta_locale_" + std::to_string(::getpid()));
        std::error_code error;
        if (std::filesystem::create_directories(folder, error)) {
            // Recorded before localedef runs, so the destructor removes the folder even when
            // compiling fails.
            m_madeFolder = folder;
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                ::setenv("LOCPATH", folder.c_str(), 1);
                if (trySet("de_DE.UTF-8"))
                    m_name = "de_DE.UTF-8";
                else
                    ::unsetenv("LOCPATH");
            }
        }
    }
    std::setlocale(LC_ALL, "C");
}

CommaLocale::~CommaLocale() {
    // Acts only when this object made the folder. It returns to "C" before LOCPATH goes away.
    if (!m_madeFolder.empty()) {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::error_code error;
        std::filesystem::remove_all(m_madeFolder, error);
    }
}

bool CommaLocale::apply() const {
    return !m_name.empty() && std::setlocale(LC_ALL, m_name.c_str()) && decimalPointIsComma();
}

} // namespace corvanta::text

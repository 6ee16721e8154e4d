/*
 * Looks up strings by id through an optional callback: no callback or a failed lookup gives an
 * empty text, and joined puts ids' texts between commas, an empty entry for each missing one.
 */
#include "SettingsStrings.h"

namespace corvanta {

std::string SettingsStrings::operator()(unsigned int id) const {
    std::string text;
    if (!m_lookup || !m_lookup(id, text))
        text.clear();
    return text;
}

bool SettingsStrings::has(unsigned int id) const {
    std::string text;
    return m_lookup && m_lookup(id, text);
}

std::string SettingsStrings::joined(std::initializer_list<unsigned int> ids) const {
    std::string list;
    bool first = true;
    for (unsigned int id : ids) {
        if (!first)
            list += ',';
        list += (*this)(id);
        first = false;
    }
    return list;
}

} // namespace corvanta

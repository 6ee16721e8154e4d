#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace corvanta {

// The device language's strings that a settings text is written and read with, by id: the item
// names and the choice words. A text can only be read back with the table it was written with
// (the names are compared, not stored elsewhere). A missing id reads as an empty text.
class SettingsStrings {
public:
    // True and the text when the table holds the id.
    using Lookup = std::function<bool(unsigned int id, std::string& text)>;

    SettingsStrings() = default;
    explicit SettingsStrings(Lookup lookup) : m_lookup(std::move(lookup)) {}

    // The string, or an empty text.
    std::string operator()(unsigned int id) const;
    bool has(unsigned int id) const;
    // The strings joined by "," (a choice list).
    std::string joined(std::initializer_list<unsigned int> ids) const;

private:
    Lookup m_lookup;
};

} // namespace corvanta

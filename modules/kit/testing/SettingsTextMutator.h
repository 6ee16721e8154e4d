#pragma once
// Seeded mutations of settings texts, for the mutation tests of the modules' settings-text readers.
#include <random>
#include <string>

// Changes a text a few times at random places: a byte flipped or replaced by one the format gives a
// meaning to, a line doubled or dropped, a field emptied, the text cut short.
class SettingsTextMutator {
public:
    explicit SettingsTextMutator(unsigned seed) : m_random(seed) {}

    std::string mutate(std::string text) {
        const int edits = 1 + pick(4);
        for (int e = 0; e < edits && !text.empty(); ++e)
            edit(text);
        return text;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    void edit(std::string& text) {
        static const char kSpecial[] = {'\n', '{', '}', '/', ',', '#', '\0', '\r', '-', '9', ' ', '\xFF'};
        const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
        switch (pick(7)) {
        case 0:
            text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
            break;
        case 1:
            text[at] = kSpecial[pick(sizeof kSpecial)];
            break;
        case 2:
            text.insert(at, 1, kSpecial[pick(sizeof kSpecial)]);
            break;
        case 3: { // a line doubled
            const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
            text.insert(start, line);
            break;
        }
        case 4: { // a line dropped
            const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
            const std::size_t end = text.find('\n', at);
            text.erase(start, end == std::string::npos ? std::string::npos : end - start + 1);
            break;
        }
        case 5: { // a field emptied
            const std::size_t end = text.find_first_of(",\n", at);
            text.erase(at, end == std::string::npos ? std::string::npos : end - at);
            break;
        }
        default:
            text.resize(at);
            break;
        }
    }

    std::mt19937 m_random;
};

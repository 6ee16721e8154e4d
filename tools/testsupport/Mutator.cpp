/*
 * Produces randomized variants of test inputs, plus helpers to read corpus files and print bytes
 * readably. A Mutator owns a random engine seeded once, so the same seed, tokens and sequence of
 * calls give the same outputs. mutate applies one or more edits, each chosen at random and placed
 * at a random position, ranging from bit flips and byte inserts to line, field and number edits.
 * Boundary values come in two forms: decimal texts for text inputs and little-endian fields for
 * binary ones. mutationCount and mutationSeed let environment variables scale a run and replay a
 * seed.
 */
#include "Mutator.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvanta::testing {

namespace {

// Bytes that readers often give a meaning to: ends of lines and texts, the top of a signed byte.
constexpr char kSpecialBytes[] = {'\0', '\n', '\r', '\t', ' ', '\x7F', '\x80', '\xFF', '{', '}', ',', '#', '"', '-'};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSeparator(char c) {
    // '\0' counts as a separator, so EmptyField also stops at a zero byte.
    return c == ',' || c == ';' || c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

// A whole number from the environment, or 0 when it is missing or no such number.
long long environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return 0;
    long long value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // from_chars must consume the whole text without error. "12x", a leading '+' and values beyond
    // long long all give 0; a leading '-' is accepted.
    return ec == std::errc() && ptr == end ? value : 0;
}

std::string littleEndian(std::uint64_t value, int bytes) {
    std::string out;
    // The lowest byte comes first: 0x7FFF with 2 bytes gives 0xFF, then 0x7F.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

Mutator::Mutator(std::uint32_t seed, std::vector<std::string> tokens)
    : m_seed(seed), m_tokens(std::move(tokens)), m_random(seed) {}

std::size_t Mutator::pick(std::size_t n) {
    if (n == 0)
        return 0;
    // The draw is uniform over 0..n-1. For n = 0 it returns 0 without drawing, so the engine's
    // sequence does not advance.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
}

const std::vector<std::string>& Mutator::boundaryTexts() {
    // Built once on first use: integer limits of common widths and the values one past them, plus
    // floating extremes and textual spellings.
    static const std::vector<std::string> texts = {"-1",
                                                   "0",
                                                   "255",
                                                   "256",
                                                   "32767",
                                                   "65536",
                                                   "2147483647",
                                                   "2147483648",
                                                   "-2147483648",
                                                   "-2147483649",
                                                   "4294967296",
                                                   "9223372036854775807",
                                                   "9223372036854775808",
                                                   "-9223372036854775809",
                                                   "99999999999999999999999999",
                                                   "1e308",
                                                   "-1e309",
                                                   "1e-320",
                                                   "nan",
                                                   "inf",
                                                   "0x7FFFFFFF"};
    return texts;
}

const std::vector<std::string>& Mutator::boundaryFields() {
    static const std::vector<std::string> fields = {
        littleEndian(0xFF, 1),
        littleEndian(0x80, 1),
        littleEndian(0x7FFF, 2),
        littleEndian(0x8000, 2),
        littleEndian(0xFFFF, 2),
        littleEndian(0x7FFFFFFF, 4),
        littleEndian(0x80000000, 4),
        littleEndian(0xFFFFFFFF, 4),
        littleEndian(0x7FC00000, 4), // a float NaN
        littleEndian(0x7F800000, 4), // a float infinity
        littleEndian(0x7FFFFFFFFFFFFFFFull, 8),
        littleEndian(0x8000000000000000ull, 8),
        littleEndian(0xFFFFFFFFFFFFFFFFull, 8),
        littleEndian(0x7FF8000000000000ull, 8), // a double NaN
        littleEndian(0x7FF0000000000000ull, 8), // a double infinity
        littleEndian(0x0000000000000000ull, 8),
    };
    return fields;
}

std::string Mutator::mutate(std::string input, int maxEdits) {
    // maxEdits below 1 counts as 1, and the count is 1..maxEdits; maxEdits 3 gives 1 to 3 edits.
    const std::size_t edits = 1 + pick(static_cast<std::size_t>(std::max(1, maxEdits)));
    for (std::size_t e = 0; e < edits; ++e)
        apply(static_cast<Edit>(pick(static_cast<std::size_t>(Edit::Count))), input);
    return input;
}

std::size_t Mutator::lineStart(const std::string& s, std::size_t at) const {
    if (at == 0)
        return 0;
    // The search starts at at-1, so a place just after a newline starts its own line: for "ab\ncd"
    // and at 3 the start is 3.
    const std::size_t nl = s.rfind('\n', at - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t Mutator::lineEnd(const std::string& s, std::size_t at) const {
    // The end includes the newline, so removing or duplicating a line keeps the line breaks. A
    // last line without a newline ends at size.
    const std::size_t nl = s.find('\n', at);
    return nl == std::string::npos ? s.size() : nl + 1;
}

void Mutator::apply(Edit edit, std::string& s) {
    // Edits that change bytes there take a place inside the input; those that put bytes in may
    // also take its end. An empty input has no place inside.
    const bool changesInPlace = edit == Edit::FlipBit || edit == Edit::SetByte || edit == Edit::EraseRun ||
                                edit == Edit::DuplicateLine || edit == Edit::RemoveLine || edit == Edit::EmptyField;
    // On empty input these edits do nothing, and no random number is drawn for the place.
    if (changesInPlace && s.empty())
        return;
    // In-place edits pick 0..size-1; the others pick 0..size, where size means the end of the
    // input.
    const std::size_t at = pick(changesInPlace ? s.size() : s.size() + 1);
    const bool inside = at < s.size();
    switch (edit) {
    case Edit::FlipBit:
        if (inside)
            s[at] = static_cast<char>(s[at] ^ (1 << pick(8)));
        break;
    case Edit::SetByte:
        if (inside)
            s[at] = pick(2) ? static_cast<char>(pick(256)) : kSpecialBytes[pick(sizeof kSpecialBytes)];
        break;
    case Edit::InsertByte:
        s.insert(at, 1, pick(2) ? static_cast<char>(pick(256)) : kSpecialBytes[pick(sizeof kSpecialBytes)]);
        break;
    case Edit::EraseRun:
        if (inside)
            s.erase(at, 1 + pick(16));
        break;
    case Edit::RepeatRun:
        if (!s.empty()) {
            const std::size_t from = pick(s.size());
            // Copies 1 to 64 bytes from a random start, clipped at the end by substr, to the
            // place, which may be the end of the input.
            s.insert(at, s.substr(from, 1 + pick(64)));
        }
        break;
    case Edit::Truncate:
        // at may equal size, which leaves the input unchanged.
        s.resize(at);
        break;
    case Edit::DuplicateLine: {
        const std::size_t start = lineStart(s, at);
        const std::string line = s.substr(start, lineEnd(s, at) - start);
        // The line is inserted before itself: "ab\ncd" with at 4 becomes "ab\ncdcd".
        s.insert(start, line);
        break;
    }
    case Edit::RemoveLine: {
        const std::size_t start = lineStart(s, at);
        s.erase(start, lineEnd(s, at) - start);
        break;
    }
    case Edit::EmptyField: {
        std::size_t end = at;
        while (end < s.size() && !isSeparator(s[end]))
            ++end;
        // Erases from the place up to, but not including, the next separator. If the place is on a
        // separator, nothing is erased.
        s.erase(at, end - at);
        break;
    }
    case Edit::InsertToken:
        // Without tokens, a random byte goes in instead.
        if (m_tokens.empty())
            s.insert(at, 1, static_cast<char>(pick(256)));
        else
            s.insert(at, m_tokens[pick(m_tokens.size())]);
        break;
    case Edit::PushNumber:
        pushNumber(s, at);
        break;
    case Edit::Count:
        break;
    }
}

void Mutator::pushNumber(std::string& s, std::size_t at) {
    // In a text: the decimal run at or after the place (with its sign) becomes a boundary value.
    if (pick(2) == 0) {
        std::size_t first = at;
        while (first < s.size() && !isDigit(s[first]))
            ++first;
        if (first < s.size()) {
            // Walks back to the start of the run, so a place in the middle of a number replaces
            // the whole number. For "x=-42;" with at 4, first becomes 2 (the '-'), end becomes 5,
            // and those three bytes become one boundary text.
            while (first > 0 && isDigit(s[first - 1]))
                --first;
            if (first > 0 && s[first - 1] == '-')
                --first;
            std::size_t end = first + (s[first] == '-' ? 1 : 0);
            while (end < s.size() && isDigit(s[end]))
                ++end;
            const auto& texts = boundaryTexts();
            s.replace(first, end - first, texts[pick(texts.size())]);
            return;
        }
    }
    // In a binary field: a boundary value written over the bytes at the place.
    const auto& fields = boundaryFields();
    const std::string& field = fields[pick(fields.size())];
    // Bytes are written only over existing ones, so the input never grows; at the end of the input
    // nothing changes.
    for (std::size_t i = 0; i < field.size() && at + i < s.size(); ++i)
        s[at + i] = field[i];
}

int mutationCount(int suiteCount) {
    const long long factor = environmentNumber("CORVANTA_MUTATIONS");
    // A factor below 1, missing or not a number keeps the suite's count. For example, 100 cases
    // with factor 50 give 5000, capped at 0x7FFFFFFF.
    if (factor < 1)
        return suiteCount;
    const long long count = static_cast<long long>(suiteCount) * factor;
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
}

std::uint32_t mutationSeed(std::uint32_t suiteSeed) {
    const char* text = std::getenv("CORVANTA_MUTATION_SEED");
    if (!text || !*text)
        return suiteSeed;
    // A value that is set but not a number gives seed 0, and a negative value wraps modulo 2^32.
    return static_cast<std::uint32_t>(environmentNumber("CORVANTA_MUTATION_SEED"));
}

std::vector<std::uint8_t> exactBytes(std::string_view bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string escaped(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Output is printable ASCII only: newline and backslash are escaped, and other control or
        // high bytes become \xHH (byte 0xFF gives \xFF).
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (u >= 0x20 && u < 0x7F)
            out += c;
        else
            out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    }
    return out;
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::pair<std::string, std::string>> corpusFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::pair<std::string, std::string>> corpus;
    std::error_code ec;
    // Errors such as a missing folder are stored in ec and give an empty list rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == extension)
            corpus.emplace_back(entry.path().filename().string(), readFileBytes(entry.path().string()));
    // Sorted by file name, then by content, so the order does not depend on the directory listing.
    std::sort(corpus.begin(), corpus.end());
    return corpus;
}

} // namespace corvanta::testing

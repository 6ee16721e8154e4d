#include "VcdParser.h"

#include "VcdBitNames.h"
#include "VcdStoreSink.h"
#include "VcdTokenizer.h"

#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvanta {

namespace {

constexpr std::size_t LevelGroup = VcdParserBase::LevelGroup;

struct Word {
    std::string_view text;
    int code;
};

constexpr Word kKeywords[] = {
    {"$date", VcdParserBase::KwDate},         {"$end", VcdParserBase::KwEnd},
    {"$version", VcdParserBase::KwVersion},   {"$timescale", VcdParserBase::KwTimescale},
    {"$scope", VcdParserBase::KwScope},       {"$var", VcdParserBase::KwVar},
    {"$upscope", VcdParserBase::KwUpscope},   {"$enddefinitions", VcdParserBase::KwEnddefinitions},
    {"$comment", VcdParserBase::KwComment},   {"$dumpall", VcdParserBase::KwDumpall},
    {"$dumpoff", VcdParserBase::KwDumpoff},   {"$dumpon", VcdParserBase::KwDumpon},
    {"$dumpvars", VcdParserBase::KwDumpvars},
};

constexpr std::string_view kScopeTypes[] = {"module", "task", "function", "begin", "fork"};

// Time units, their codes and their exact factors to nanoseconds (ns = ticks * mul / div).
struct Unit {
    std::string_view text;
    std::int64_t mul;
    std::int64_t div;
};
constexpr Unit kUnits[] = {
    {"s", 1000000000, 1}, {"ms", 1000000, 1}, {"us", 1000, 1}, {"ns", 1, 1}, {"ps", 1, 1000}, {"fs", 1, 1000000},
};

constexpr std::string_view kVarTypes[] = {"event",   "integer", "parameter", "real",   "reg",   "supply0",
                                          "supply1", "time",    "tri",       "triand", "trior", "trireg",
                                          "tri0",    "tri1",    "wand",      "wire",   "wor"};

// Variable types whose values are real numbers ("r..."), besides "real" itself.
constexpr std::string_view kRealTypes[] = {"real", "realtime", "shortreal", "real_parameter"};

const Unit* findUnit(std::string_view text) {
    for (const Unit& u : kUnits)
        if (u.text == text)
            return &u;
    return nullptr;
}

bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Decimal value of a whole token; false when it is not one or does not fit.
bool parseDecimal(std::string_view s, std::int64_t& out) {
    if (!allDigits(s))
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// What the first byte of a token in the changes makes of it, for the direct scanning.
enum Lead : std::uint8_t {
    LeadSeparator, // no token: blank, tab, carriage return, line feed
    LeadLevel,     // a scalar change ("1!", or "1" with the code as the next token)
    LeadTime,      // '#': a time stamp when digits follow
    LeadVector,    // 'b', 'B'
    LeadOther,     // '$' (keywords), 'r', 'R' (reals): read token by token
};

constexpr std::array<std::uint8_t, 256> makeLeadTable() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = vcd_detail::kSeparator[c] ? LeadSeparator : LeadLevel;
    t['#'] = LeadTime;
    t['b'] = t['B'] = LeadVector;
    t['$'] = t['r'] = t['R'] = LeadOther;
    return t;
}
constexpr std::array<std::uint8_t, 256> kLead = makeLeadTable();

constexpr std::array<char, 256> makeLevelTable() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = GetValueFromChar(static_cast<char>(c));
    return t;
}
constexpr std::array<char, 256> kLevel = makeLevelTable();

// The level of a token's first byte when it makes a scalar change (LeadLevel), else 0.
constexpr std::array<char, 256> makeScalarLevelTable() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = kLead[c] == LeadLevel ? kLevel[c] : 0;
    return t;
}
constexpr std::array<char, 256> kScalarLevel = makeScalarLevelTable();

inline char levelOf(char c) {
    return kLevel[static_cast<unsigned char>(c)];
}
inline bool isSeparator(char c) {
    return VcdTokenizer::isSeparator(c);
}

// Bit 7 of each byte of the result is set where the byte of x is not zero.
inline std::uint64_t nonZeroBytes(std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return (((x & low7) + low7) | x) & ~low7;
}

// Bit j of the result is set where byte j of marks (a nonZeroBytes result) has its top bit set.
inline std::uint64_t byteMarks(std::uint64_t marks) {
    return (((marks >> 7) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

// The number of decimal digits at the start of the eight bytes at p (8: all of them).
inline std::size_t leadingDigits(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // Per byte, without carries between bytes: high nibble not 3, or low nibble above 9.
    const std::uint64_t other =
        nonZeroBytes(((x & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
                     (((x & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0x1010101010101010ull));
    return other == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(other) >> 3);
}

// The value of the n (1 to 8) decimal digits at p: the digits are moved to the top of a word,
// below them zeros count as leading zeros, and pairs, fours and eights are added up.
inline std::uint64_t digitsValue(const char* p, std::size_t n) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    x = (x & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - n));
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
}

constexpr std::uint64_t kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Bit j of the result is set where byte j of the 64 at p is '0' or '1'.
inline std::uint64_t binaryBytes(const char* p) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    const __m128i digitOne = _mm_set1_epi8('1');
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto m = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(x, one), digitOne)));
        mask |= static_cast<std::uint64_t>(m) << (16 * k);
    }
#else
    for (int k = 0; k < 8; ++k) {
        std::uint64_t x;
        std::memcpy(&x, p + 8 * k, 8);
        const std::uint64_t other = nonZeroBytes((x | 0x0101010101010101ull) ^ 0x3131313131313131ull);
        mask |= byteMarks(~other & 0x8080808080808080ull) << (8 * k);
    }
#endif
    return mask;
}

// Bit j of the result is set where byte j of the LevelGroup bytes at next differs from byte j
// of those at last.
inline std::uint64_t differentBytes(const char* next, const char* last) {
    static_assert(LevelGroup == 64);
    std::uint64_t same = 0;
#if defined(__SSE2__)
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + 16 * k));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + 16 * k));
        const auto m = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(n, o)));
        same |= static_cast<std::uint64_t>(m) << (16 * k);
    }
#else
    for (int k = 0; k < 8; ++k) {
        std::uint64_t n, o;
        std::memcpy(&n, next + 8 * k, 8);
        std::memcpy(&o, last + 8 * k, 8);
        same |= byteMarks(~nonZeroBytes(n ^ o) & 0x8080808080808080ull) << (8 * k);
    }
#endif
    return ~same;
}

// What a sink without a run of its own writes a run through: the sink itself.
template <class Sink> struct SinkRun {
    Sink& sink;
    bool time(std::int64_t ns) { return sink.time(ns); }
    bool value(std::int32_t sourceId, char level) { return sink.value(sourceId, level); }
};

template <class Sink> auto runOf(Sink& sink) {
    if constexpr (requires { sink.run(); })
        return sink.run();
    else
        return SinkRun<Sink>{sink};
}

const char* sectionName(int code) {
    for (const Word& w : kKeywords)
        if (w.code == code)
            return w.text.data();
    return "";
}

} // namespace

int VcdParserBase::tokenCode(std::string_view token) {
    if (token.empty())
        return Plain;
    if (token[0] == '$') {
        for (const Word& w : kKeywords)
            if (w.text == token)
                return w.code;
        return Plain;
    }
    if (token[0] == '#')
        return allDigits(token.substr(1)) ? TimeStamp : Plain;
    for (int i = 0; i < int(std::size(kScopeTypes)); ++i)
        if (kScopeTypes[i] == token)
            return ScopeTypeFirst + i;
    for (int i = 0; i < int(std::size(kUnits)); ++i)
        if (kUnits[i].text == token)
            return UnitFirst + i;
    for (int i = 0; i < int(std::size(kVarTypes)); ++i)
        if (kVarTypes[i] == token)
            return VarTypeFirst + i;
    return Plain;
}

template <class Sink> template <class Out> inline bool BasicVcdParser<Sink>::ensureTime(Out& out) {
    // Changes before the first time stamp are the values at time 0.
    if (m_haveTime)
        return true;
    m_haveTime = true;
    m_lastTicks = 0;
    m_lastNs = 0;
    if (!out.time(0)) {
        m_report.stop = VcdReport::Stop::StoreFull;
        return false;
    }
    ++m_report.timeRecords;
    return true;
}

template <class Sink>
template <class Out>
inline bool BasicVcdParser<Sink>::write(Out& out, std::int32_t sourceId, char level) {
    if (!m_haveTime && !ensureTime(out))
        return false;
    if (!out.value(sourceId, level)) {
        m_report.stop = VcdReport::Stop::StoreFull;
        return false;
    }
    m_levels[static_cast<std::size_t>(sourceId)] = level;
    ++m_report.valueRecords;
    return true;
}

template <class Sink> void BasicVcdParser<Sink>::parse(VcdSource& source) {
    parse(source, VcdTokenizer::DefaultBufferSize);
}

template <class Sink> void BasicVcdParser<Sink>::parse(VcdSource& source, std::size_t bufferSize) {
    VcdTokenizer tokenizer(source, bufferSize);
    std::string_view token;
    for (;;) {
        // The changes are scanned straight from the buffer; whatever that scan leaves (a piece
        // boundary, a keyword, anything unusual) is read token by token.
        if (m_pending == Pending::None) {
            const int context = top();
            if ((context == TimeStamp || context == KwDumpvars || context == KwDumpon) && !scanData(tokenizer))
                break;
        }
        if (!tokenizer.next(token))
            break;
        if (tokenizer.tokenCut()) {
            // Longer than any sensible token: not a name, a code or a value of this file.
            if (top() == TimeStamp || top() == KwDumpvars || top() == KwDumpon)
                ++m_report.malformedValues;
            m_pending = Pending::None;
            continue;
        }
        if (!handleToken(token, tokenizer.line()))
            break;
    }
    if (tokenizer.readFailed() && m_report.stop == VcdReport::Stop::EndOfFile) {
        m_report.stop = VcdReport::Stop::ReadError;
        m_report.stopLine = tokenizer.line();
    }
    if (m_report.stop == VcdReport::Stop::EndOfFile) {
        if (m_pending != Pending::None)
            ++m_report.malformedValues;
        const int open = top();
        if (open != Bottom && open != TimeStamp) {
            m_report.openSection = sectionName(open);
            m_report.openSectionLine = tokenizer.line();
        }
    }
    m_pending = Pending::None;
}

// Reads the changes of the section on top ("#n", "$dumpvars", "$dumpon") straight from the
// tokenizer's buffer: time stamps, scalar changes whose code is joined to the level and vector
// changes with their code, all for declared variables that have signals. It does exactly what
// handleToken does with the same tokens, and leaves every other token, and any token that may go
// on past the bytes at hand, to it. The loops stop at the end of the data on the bytes "$$ " the
// tokenizer keeps after it.
template <class Sink> bool BasicVcdParser<Sink>::scanData(VcdTokenizer& tokenizer) {
    const char* p = tokenizer.cursor();
    const char* const end = tokenizer.limit();
    std::int64_t line = tokenizer.currentLine();
    std::int64_t lastTokenLine = 0;
    auto out = runOf(m_sink);             // everything written here goes through it
    char* const levels = m_levels.data(); // no variable is declared meanwhile
    bool go = true;
    m_pendingDiscarded = false;
    for (;;) {
        while (isSeparator(*p)) {
            line += *p == '\n';
            ++p;
        }
        if (p >= end) {
            p = end;
            break;
        }
        const char* q = p + 1;
        const std::uint8_t lead = kLead[static_cast<unsigned char>(*p)];
        if (lead == LeadLevel) {
            // Mostly a run of lines that each hold one scalar change with a one- or two-byte code
            // of a one-bit variable (a separator is no code, so the tables tell both). p[2] and p[3]
            // are data or the tokenizer's "$$ ": no check for the end is needed.
            std::int32_t source;
            std::size_t length;
            if (m_haveTime && (source = scalarSource(p, length)) >= 0) {
                char level = levelOf(*p);
                std::int64_t changes = 0;
                do {
                    p += length;
                    if (!out.value(source, level)) {
                        m_report.stop = VcdReport::Stop::StoreFull;
                        go = false;
                        break;
                    }
                    levels[source] = level;
                    ++changes;
                } while ((level = kScalarLevel[static_cast<unsigned char>(*p)]) != 0 &&
                         (source = scalarSource(p, length)) >= 0);
                m_report.valueRecords += changes;
                line += go ? changes : changes + 1;
                lastTokenLine = line - 1;
                if (!go)
                    break;
                continue;
            }
            while (!isSeparator(*q))
                ++q;
            if (q >= end || q == p + 1)
                break; // may go on in the next piece, or a lone level whose code follows
            const int variable = m_ids.find(std::string_view(p + 1, static_cast<std::size_t>(q - p - 1)));
            if (variable < 0)
                break;
            const Variable& v = m_variables[static_cast<std::size_t>(variable)];
            if (v.leftOut) {
                lastTokenLine = line;
                p = q;
                ++m_report.leftOutValues;
                continue;
            }
            if (v.firstSource < 0)
                break;
            lastTokenLine = line;
            const char* const token = p;
            p = q;
            go = v.width == 1 ? write(out, v.firstSource, levelOf(*token))
                              : applyVector(out, v, std::string_view(token, 1));
        } else if (lead == LeadTime) {
            // Up to 16 digits eight at a time (they always fit 64 bits); longer numbers are left to
            // the exact check.
            std::uint64_t ticks = 0;
            std::size_t digits = leadingDigits(q);
            if (digits == 0)
                break;
            if (digits < 8) {
                ticks = digitsValue(q, digits);
            } else {
                const std::size_t more = leadingDigits(q + 8);
                if (more == 8)
                    break;
                ticks = digitsValue(q, 8);
                if (more > 0)
                    ticks = ticks * kPowersOfTen[more] + digitsValue(q + 8, more);
                digits += more;
            }
            q += digits;
            if (!isSeparator(*q)) // a separator lies before the end of the data
                break;
            lastTokenLine = line;
            p = q;
            m_depth = 0;
            push(TimeStamp);
            go = timeTicks(out, static_cast<std::int64_t>(ticks), line);
        } else if (lead == LeadVector) {
            // The bits: 64 at a time while they are all '0' or '1', the rest byte by byte.
            bool binary = true;
            for (;;) {
                const std::uint64_t other = ~binaryBytes(q);
                if (other == 0) {
                    q += LevelGroup;
                    continue;
                }
                q += __builtin_ctzll(other);
                break;
            }
            if (!isSeparator(*q)) {
                binary = false;
                while (!isSeparator(*q))
                    ++q;
            }
            if (q >= end || q == p + 1)
                break; // may go on, or no bits
            // The code is the next token: mostly one byte after a blank, ending its line (q[2] is
            // data or the tokenizer's "$$").
            const char* c = q;
            const char* e;
            std::int64_t codeLine = line;
            int variable;
            if (q[0] == ' ' && q[2] == '\n' && !isSeparator(q[1])) {
                c = q + 1;
                e = q + 2;
                variable = m_ids.findOne(*c);
            } else if (q[0] == ' ' && q[3] == '\n' && (variable = m_ids.findTwo(q + 1)) >= 0) {
                c = q + 1;
                e = q + 3;
            } else {
                while (isSeparator(*c)) {
                    codeLine += *c == '\n';
                    ++c;
                }
                if (c >= end)
                    break;
                e = c + 1;
                while (!isSeparator(*e))
                    ++e;
                if (e >= end)
                    break;
                variable =
                    e == c + 1 ? m_ids.findOne(*c) : m_ids.find(std::string_view(c, static_cast<std::size_t>(e - c)));
            }
            if (variable < 0)
                break;
            const Variable& v = m_variables[static_cast<std::size_t>(variable)];
            if (v.leftOut) {
                line = lastTokenLine = codeLine;
                p = e;
                ++m_report.leftOutValues;
                continue;
            }
            if (v.firstSource < 0)
                break;
            line = lastTokenLine = codeLine;
            const char* const bits = p + 1;
            const auto count = static_cast<std::size_t>(q - bits);
            p = e;
            go = binary && count == static_cast<std::size_t>(v.width)
                     ? applyBinary(out, v, bits)
                     : applyVector(out, v, std::string_view(bits, count));
        } else {
            break;
        }
        if (!go)
            break;
    }
    tokenizer.advanceTo(p, line, lastTokenLine);
    return go;
}

template <class Sink> bool BasicVcdParser<Sink>::handleToken(std::string_view token, std::int64_t line) {
    const char first = token[0];
    const int code = (first == '$' || first == '#') ? tokenCode(token) : Plain;

    if (m_pending != Pending::None) {
        // The token after a vector, a real or a lone level character is its identifier code;
        // a keyword or a time stamp that is no declared code means the code is missing.
        const int variable = m_ids.find(token);
        if (variable >= 0 || code == Plain)
            return applyPending(variable);
        if (!m_pendingDiscarded)
            ++m_report.malformedValues;
        m_pending = Pending::None;
    }
    m_pendingDiscarded = false;

    if (code == KwEnd) {
        closeSection();
        return true;
    }

    switch (top()) {
    case Bottom:
        if (code == TimeStamp)
            return timeStamp(token, line);
        if (code >= KwDate && code <= KwDumpvars)
            push(code);
        return true; // anything else outside a section is not part of the dump
    case TimeStamp:
    case KwDumpvars:
    case KwDumpon:
        if (code == TimeStamp)
            return timeStamp(token, line);
        if (code >= KwDate && code <= KwDumpvars) {
            push(code);
            return true;
        }
        return valueToken(token);
    case KwDumpall:
    case KwDumpoff:
        // The changes are read over without being kept (their codes can look like time stamps);
        // a time stamp where no code is due means the "$end" was left out.
        if (code == TimeStamp)
            return timeStamp(token, line);
        if (code >= KwDate && code <= KwDumpvars)
            return true;
        m_pendingDiscarded = true;
        return valueToken(token);
    case KwTimescale:
        timescaleToken(token);
        return true;
    case KwScope:
        scopeToken(token);
        return true;
    case KwVar:
        varToken(token);
        return true;
    default: // "$date", "$version", "$comment", "$enddefinitions", "$upscope": body not read
        return true;
    }
}

template <class Sink> void BasicVcdParser<Sink>::push(int code) {
    if (code == KwUpscope && !m_scopeStarts.empty()) {
        m_scopePath.resize(m_scopeStarts.back());
        m_scopeStarts.pop_back();
    }
    if (code == KwEnddefinitions)
        m_report.definitionsEnded = true;
    if (code == KwTimescale) {
        m_tsNumber = 0;
        m_tsUnit = nullptr;
    }
    if (code == KwVar) {
        m_varReal = false;
        m_varWidth = 0;
        m_varCode.clear();
        m_varReference.clear();
    }
    if (m_depth < int(m_stack.size()))
        m_stack[m_depth++] = code;
    // A deeper nesting is no VCD: the keyword is dropped.
    m_counter = 0;
}

template <class Sink> void BasicVcdParser<Sink>::closeSection() {
    switch (top()) {
    case Bottom:
        return;
    case KwVar:
        if (m_counter >= 3)
            declareVariable();
        else
            ++m_report.skippedVariables;
        break;
    case KwScope:
        // Every "$scope" adds exactly one name, so its "$upscope" removes the right one.
        if (m_counter < 2)
            openScope({});
        break;
    case KwTimescale:
        if (m_tsNumber > 0 && m_tsUnit) {
            const Unit* u = findUnit(m_tsUnit);
            m_mul = m_tsNumber * u->mul;
            m_div = u->div;
            m_report.timescaleNumber = m_tsNumber;
            m_report.timescaleUnit = m_tsUnit;
            m_report.timescaleSeen = true;
        } else {
            m_report.timescaleInvalid = true;
        }
        break;
    default:
        break;
    }
    --m_depth;
    m_counter = 0;
}

template <class Sink> void BasicVcdParser<Sink>::timescaleToken(std::string_view token) {
    if (m_counter == 0) {
        // The number, with or without the unit joined to it ("1 ns" or "1ns").
        std::size_t digits = 0;
        while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9')
            ++digits;
        std::int64_t number = 0;
        if (digits == 0 || digits > 9 || !parseDecimal(token.substr(0, digits), number)) {
            m_tsNumber = 0;
            m_counter = 2;
            return;
        }
        m_tsNumber = number;
        m_counter = 1;
        if (digits == token.size())
            return;
        token.remove_prefix(digits);
    } else if (m_counter > 1) {
        return;
    }
    const Unit* u = findUnit(token);
    m_tsUnit = u ? u->text.data() : nullptr;
    if (!u)
        m_tsNumber = 0;
    m_counter = 2;
}

template <class Sink> void BasicVcdParser<Sink>::scopeToken(std::string_view token) {
    // Scope type first (any word: other dump writers have more types), then the name; a name
    // written as several tokens is joined.
    if (m_counter == 0)
        m_counter = 1;
    else if (m_counter == 1) {
        openScope(token);
        m_counter = 2;
    } else {
        m_scopePath.pop_back(); // the separator after the name, which goes on
        m_scopePath += token;
        m_scopePath += '\\';
    }
}

template <class Sink> void BasicVcdParser<Sink>::openScope(std::string_view name) {
    m_scopeStarts.push_back(m_scopePath.size());
    m_scopePath += name;
    m_scopePath += '\\';
}

template <class Sink> void BasicVcdParser<Sink>::varToken(std::string_view token) {
    // Type, width, identifier code, then the reference (its tokens joined: "data [7:0]").
    switch (m_counter) {
    case 0:
        m_varReal = false;
        for (std::string_view t : kRealTypes)
            if (t == token)
                m_varReal = true;
        break;
    case 1:
        if (!parseDecimal(token, m_varWidth))
            m_varWidth = -1;
        break;
    case 2:
        m_varCode.assign(token);
        break;
    default:
        m_varReference.append(token);
        break;
    }
    ++m_counter;
}

template <class Sink> void BasicVcdParser<Sink>::declareVariable() {
    const int existing = m_ids.find(m_varCode);
    if (existing >= 0) {
        const Variable first = m_variables[static_cast<std::size_t>(existing)];
        if (first.real) {
            ++(m_varReal ? m_report.realVariables : m_report.skippedVariables);
            return;
        }
        if (first.firstSource >= 0) {
            // The same net seen from another scope: its changes are the first declaration's, so
            // its labels carry that one's signals, bit for bit. Another width cannot be matched.
            if (m_varReal || m_varWidth != first.width) {
                ++m_report.skippedVariables;
                return;
            }
            if (!labelsFit(first.width)) {
                leaveOut();
                return;
            }
            addLabels(first.firstSource, first.width);
            ++m_report.aliases;
            return;
        }
        // The code's first declaration could not be used: this one takes the code.
    }
    Variable v;
    if (m_varReal) {
        v.real = true;
        ++m_report.realVariables;
    } else if (m_varWidth < 1 || m_varWidth > MaxVariableWidth) {
        ++m_report.skippedVariables;
    } else if (m_signalCount + m_varWidth > MaxSignals || !labelsFit(m_varWidth)) {
        leaveOut();
        v.leftOut = true;
    } else {
        v.firstSource = m_signalCount;
        v.width = static_cast<std::int32_t>(m_varWidth);
        addLabels(v.firstSource, v.width);
        m_signalCount += v.width;
        m_levels.resize(static_cast<std::size_t>(m_signalCount) + LevelGroup, 0);
        ++m_report.variables;
        m_report.signals = m_signalCount;
    }
    if (existing >= 0) {
        m_variables[static_cast<std::size_t>(existing)] = v;
    } else {
        m_ids.add(m_varCode, static_cast<int>(m_variables.size()));
        m_variables.push_back(v);
    }
    if (v.width == 1 && v.firstSource >= 0) {
        if (m_varCode.size() == 1)
            m_oneBitSource[static_cast<unsigned char>(m_varCode[0])] = v.firstSource;
        else if (const int i = m_varCode.size() == 2 ? VcdIdTable::twoByteIndex(m_varCode.data()) : -1; i >= 0)
            m_twoByteBitSource[static_cast<std::size_t>(i)] = v.firstSource;
    }
}

template <class Sink> void BasicVcdParser<Sink>::leaveOut() {
    if (m_report.leftOutVariables++ == 0)
        m_report.firstLeftOut = m_scopePath + m_varReference;
    m_labelsUsedUp = true;
}

template <class Sink> void BasicVcdParser<Sink>::addLabels(std::int32_t firstSource, std::int32_t width) {
    // One buffer for every name: a label's name is its scopes, then the reference or a bit's name.
    std::string& name = m_labelName;
    name.assign(m_scopePath);
    name += m_varReference;
    if (width == 1) {
        m_sink.signal(name, firstSource);
        ++m_labelCount;
        return;
    }
    m_sink.bus(name);
    const VcdBitNames bits(m_varReference, width);
    for (std::int32_t place = 0; place < width; ++place) {
        name.resize(m_scopePath.size());
        bits.appendName(name, place);
        m_sink.member(name, firstSource + place, place);
    }
    m_labelCount += width + 1;
}

template <class Sink> bool BasicVcdParser<Sink>::timeStamp(std::string_view token, std::int64_t line) {
    m_depth = 0;
    push(TimeStamp);
    std::int64_t ticks = 0;
    if (!parseDecimal(token.substr(1), ticks)) {
        m_report.stop = VcdReport::Stop::TimeOutOfRange;
        m_report.stopLine = line;
        return false;
    }
    return timeTicks(m_sink, ticks, line);
}

// A time stamp of `ticks` (the section stack already reset to it).
template <class Sink>
template <class Out>
inline bool BasicVcdParser<Sink>::timeTicks(Out& out, std::int64_t ticks, std::int64_t line) {
    // Exact: ns = ticks * mul / div, truncated (div is 1 for units of a nanosecond and more,
    // else 1000 or 1000000: divisions by a constant when the product fits 64 bits).
    std::int64_t ns = 0;
    bool fits = true;
    if (m_div == 1) {
        fits = !__builtin_mul_overflow(ticks, m_mul, &ns);
    } else if (std::int64_t product; !__builtin_mul_overflow(ticks, m_mul, &product)) {
        ns = m_div == 1000 ? product / 1000 : product / 1000000;
    } else {
        const __int128 scaled = static_cast<__int128>(ticks) * m_mul / m_div;
        fits = scaled <= std::numeric_limits<std::int64_t>::max();
        ns = static_cast<std::int64_t>(scaled);
    }
    if (!fits) {
        m_report.stop = VcdReport::Stop::TimeOutOfRange;
        m_report.stopLine = line;
        return false;
    }
    if (m_haveTime) {
        if (ticks < m_lastTicks || ns < m_lastNs) {
            m_report.stop = VcdReport::Stop::TimeBackwards;
            m_report.stopLine = line;
            return false;
        }
        const bool sameTicks = ticks == m_lastTicks;
        m_lastTicks = ticks;
        if (ns == m_lastNs) {
            // Same instant (also after scaling): the changes join the record. A time of its own in
            // the file that the store's nanosecond cannot tell apart is counted for the user.
            if (!sameTicks)
                ++m_report.mergedTimes;
            return true;
        }
    }
    m_haveTime = true;
    m_lastTicks = ticks;
    m_lastNs = ns;
    if (!out.time(ns)) {
        m_report.stop = VcdReport::Stop::StoreFull;
        m_report.stopLine = line;
        return false;
    }
    ++m_report.timeRecords;
    return true;
}

template <class Sink> bool BasicVcdParser<Sink>::valueToken(std::string_view token) {
    switch (token[0]) {
    case 'b':
    case 'B':
        m_pending = Pending::Vector;
        m_pendingBits.assign(token.substr(1));
        return true;
    case 'r':
    case 'R':
        m_pending = Pending::Real;
        return true;
    default:
        // A level character, with the identifier code joined to it or as the next token.
        m_pending = Pending::Scalar;
        m_pendingLevel = token[0];
        if (token.size() == 1)
            return true;
        return applyPending(m_ids.find(token.substr(1)));
    }
}

template <class Sink> bool BasicVcdParser<Sink>::applyPending(int variable) {
    const Pending pending = m_pending;
    m_pending = Pending::None;
    if (m_pendingDiscarded) {
        m_pendingDiscarded = false;
        return true;
    }
    if (pending == Pending::Real) {
        ++m_report.realValues;
        return true;
    }
    if (variable < 0) {
        ++m_report.undeclaredValues;
        return true;
    }
    const Variable& v = m_variables[static_cast<std::size_t>(variable)];
    if (v.leftOut) {
        ++m_report.leftOutValues;
        return true;
    }
    if (v.real || v.firstSource < 0) {
        ++m_report.malformedValues;
        return true;
    }
    if (pending == Pending::Scalar) {
        if (v.width == 1)
            return write(m_sink, v.firstSource, GetValueFromChar(m_pendingLevel));
        return applyVector(m_sink, v, std::string_view(&m_pendingLevel, 1));
    }
    if (m_pendingBits.empty()) {
        ++m_report.malformedValues;
        return true;
    }
    return applyVector(m_sink, v, m_pendingBits);
}

template <class Sink>
template <class Out>
inline bool BasicVcdParser<Sink>::applyVector(Out& out, const Variable& v, std::string_view bits) {
    // Right-aligned: a shorter value is extended on the left with 0 when it starts with 0 or 1,
    // else with its first level (x or z); a longer one keeps its rightmost bits. The signal with
    // the lowest source id is the leftmost bit.
    const auto width = static_cast<std::size_t>(v.width);
    std::size_t pad = 0;
    char fill = 0;
    if (bits.size() > width) {
        bits.remove_prefix(bits.size() - width);
    } else {
        pad = width - bits.size();
        fill = levelOf(bits[0]);
        if (fill == '1')
            fill = '0';
    }
    char group[LevelGroup];
    for (std::size_t base = 0; base < width; base += LevelGroup) {
        const std::size_t count = width - base < LevelGroup ? width - base : LevelGroup;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t k = base + j;
            group[j] = k < pad ? fill : levelOf(bits[k - pad]);
        }
        if (!writeGroup(out, v.firstSource + static_cast<std::int32_t>(base), group, count))
            return false;
    }
    return true;
}

template <class Sink>
template <class Out>
inline bool BasicVcdParser<Sink>::applyBinary(Out& out, const Variable& v, const char* bits) {
    // As many bits as the variable has, all '0' or '1': the bytes are their own levels.
    const auto width = static_cast<std::size_t>(v.width);
    for (std::size_t base = 0; base < width; base += LevelGroup) {
        const std::size_t count = width - base < LevelGroup ? width - base : LevelGroup;
        if (!writeGroup(out, v.firstSource + static_cast<std::int32_t>(base), bits + base, count))
            return false;
    }
    return true;
}

// The signals first .. first + count - 1 (count 1 to LevelGroup) take the levels at next: only
// the ones whose level differs from the last one written are written, in order. The LevelGroup
// bytes from next are read, and so are those from the signal's last level (m_levels has
// LevelGroup spare bytes).
template <class Sink>
template <class Out>
inline bool BasicVcdParser<Sink>::writeGroup(Out& out, std::int32_t first, const char* next, std::size_t count) {
    char* const last = m_levels.data() + first;
    std::uint64_t differ = differentBytes(next, last) & (~std::uint64_t(0) >> (LevelGroup - count));
    if (differ == 0)
        return true;
    if (!m_haveTime && !ensureTime(out))
        return false;
    if constexpr (requires { out.room(); }) {
        // Straight into the store's slots while it has room for a whole group.
        if (out.room() >= static_cast<std::int64_t>(LevelGroup)) {
            std::int32_t* const sources = out.sourceSlots();
            std::uint8_t* const levels = out.levelSlots();
            int n = 0;
            do {
                const int j = __builtin_ctzll(differ);
                sources[n] = first + j;
                levels[n] = static_cast<std::uint8_t>(next[j]);
                last[j] = next[j];
                ++n;
                differ &= differ - 1;
            } while (differ != 0);
            out.taken(n);
            m_report.valueRecords += n;
            return true;
        }
    }
    do {
        const int j = __builtin_ctzll(differ);
        if (!out.value(first + j, next[j])) {
            m_report.stop = VcdReport::Stop::StoreFull;
            return false; // nothing more is read: the last levels are not needed
        }
        last[j] = next[j];
        ++m_report.valueRecords;
        differ &= differ - 1;
    } while (differ != 0);
    return true;
}

template class BasicVcdParser<VcdSink>;
// Used only inside this library: bound locally, so its calls go direct.
template class __attribute__((visibility("hidden"))) BasicVcdParser<VcdStoreSink>;

} // namespace corvanta

#include "VcdParser.h"

#include "VcdStoreSink.h"
#include "VcdTokenizer.h"

#include <charconv>
#include <limits>

namespace corvanta {

namespace {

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

template <class Sink> bool BasicVcdParser<Sink>::ensureTime() {
    // Changes before the first time stamp are the values at time 0.
    if (m_haveTime)
        return true;
    m_haveTime = true;
    m_lastTicks = 0;
    m_lastNs = 0;
    if (!m_sink.time(0)) {
        m_report.stop = VcdReport::Stop::StoreFull;
        return false;
    }
    ++m_report.timeRecords;
    return true;
}

template <class Sink> inline bool BasicVcdParser<Sink>::write(std::int32_t sourceId, char level) {
    if (!m_haveTime && !ensureTime())
        return false;
    if (!m_sink.value(sourceId, level)) {
        m_report.stop = VcdReport::Stop::StoreFull;
        return false;
    }
    m_levels[static_cast<std::size_t>(sourceId)] = level;
    ++m_report.valueRecords;
    return true;
}

template <class Sink> inline bool BasicVcdParser<Sink>::applyScalar(const Variable& v, char level) {
    if (v.width == 1)
        return write(v.firstSource, GetValueFromChar(level));
    return applyVector(v, std::string_view(&level, 1));
}

template <class Sink> void BasicVcdParser<Sink>::parse(VcdSource& source) {
    VcdTokenizer tokenizer(source);
    std::string_view token;
    while (tokenizer.next(token)) {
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
    if (code == KwUpscope && !m_scopes.empty())
        m_scopes.pop_back();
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
            m_scopes.emplace_back();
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
        m_scopes.emplace_back(token);
        m_counter = 2;
    } else
        m_scopes.back().append(token);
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
    Variable v;
    if (m_varReal) {
        v.real = true;
        ++m_report.realVariables;
    } else if (m_varWidth < 1 || m_varWidth > MaxVariableWidth || m_signalCount + m_varWidth > MaxSignals) {
        ++m_report.skippedVariables;
    } else {
        std::string name;
        for (const std::string& scope : m_scopes) {
            name += scope;
            name += '\\';
        }
        name += m_varReference;
        v.firstSource = m_signalCount;
        v.width = static_cast<std::int32_t>(m_varWidth);
        for (std::int32_t bit = 0; bit < v.width; ++bit)
            m_sink.signal(name, m_signalCount + bit);
        m_signalCount += v.width;
        m_levels.resize(static_cast<std::size_t>(m_signalCount), 0);
        ++m_report.variables;
        m_report.signals = m_signalCount;
    }
    // A second declaration of a code shares the first one's changes (the first one stays).
    if (m_ids.add(m_varCode, static_cast<int>(m_variables.size())))
        m_variables.push_back(v);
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
    // Exact: ns = ticks * mul / div, truncated (div is 1 for units of a nanosecond and more).
    std::int64_t ns = 0;
    bool fits = true;
    if (m_div == 1) {
        fits = !__builtin_mul_overflow(ticks, m_mul, &ns);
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
        m_lastTicks = ticks;
        if (ns == m_lastNs)
            return true; // same instant (also after scaling): the changes join the record
    }
    m_haveTime = true;
    m_lastTicks = ticks;
    m_lastNs = ns;
    if (!m_sink.time(ns)) {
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
    if (v.real || v.firstSource < 0) {
        ++m_report.malformedValues;
        return true;
    }
    if (pending == Pending::Scalar)
        return applyScalar(v, m_pendingLevel);
    if (m_pendingBits.empty()) {
        ++m_report.malformedValues;
        return true;
    }
    return applyVector(v, m_pendingBits);
}

template <class Sink> bool BasicVcdParser<Sink>::applyVector(const Variable& v, std::string_view bits) {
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
        fill = GetValueFromChar(bits[0]);
        if (fill == '1')
            fill = '0';
    }
    for (std::size_t k = 0; k < width; ++k) {
        const char level = k < pad ? fill : GetValueFromChar(bits[k - pad]);
        const std::int32_t source = v.firstSource + static_cast<std::int32_t>(k);
        if (m_levels[static_cast<std::size_t>(source)] != level && !write(source, level))
            return false;
    }
    return true;
}

template class BasicVcdParser<VcdSink>;
// Used only inside this library: bound locally, so its calls go direct.
template class __attribute__((visibility("hidden"))) BasicVcdParser<VcdStoreSink>;

} // namespace corvanta

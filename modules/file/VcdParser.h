#pragma once
#include "VcdIdTable.h"
#include "VcdReport.h"
#include "VcdSink.h"
#include "VcdSource.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Level byte of a level character: '0', '1', 'z' for z and Z, 'x' for every other character.
constexpr char GetValueFromChar(char c) {
    switch (c) {
    case '0':
        return '0';
    case '1':
        return '1';
    case 'z':
    case 'Z':
        return 'z';
    default:
        return 'x';
    }
}

namespace corvanta {

class VcdTokenizer;

// Keyword codes and limits of the VCD reader, shared by every instance of it.
class VcdParserBase {
public:
    // Keyword codes of the tokens (see tokenCode).
    enum Code : int {
        Plain = -1,
        KwDate = 0,
        KwEnd = 1,
        KwVersion = 2,
        KwTimescale = 3,
        KwScope = 4,
        KwVar = 5,
        KwUpscope = 6,
        KwEnddefinitions = 7,
        KwComment = 8,
        KwDumpall = 9,
        KwDumpoff = 10,
        KwDumpon = 11,
        KwDumpvars = 12,
        ScopeTypeFirst = 100, // module, task, function, begin, fork
        UnitFirst = 105,      // s, ms, us, ns, ps, fs
        VarTypeFirst = 111,   // event ... wor
        VarTypeLast = 127,
        TimeStamp = 200, // "#" and one or more decimal digits; also the data context on the stack
    };

    // A variable wider than this is not imported. A one-bit variable has one label, a wider one a
    // bus label and one per bit; a variable declared again under a code in use (an alias) adds
    // labels but no signals. Every signal has a label, so the labels bound the signals: a netlist's
    // 100,000 one-bit variables fit. The first variable whose labels would take the count past
    // MaxLabels is left out, and so is every variable declared after it: the device holds the
    // file's variables up to there, and the user is told from which one on they are missing.
    static constexpr std::int32_t MaxVariableWidth = 65536;
    static constexpr std::int32_t MaxLabels = 131072;
    static constexpr std::int32_t MaxSignals = MaxLabels;

    // A vector's bits are compared with their last levels this many at a time.
    static constexpr std::size_t LevelGroup = 64;

    // The keyword code of a token; a token matches a word when length and bytes are equal.
    static int tokenCode(std::string_view token);
};

// Reads an IEEE 1364 value change dump in one pass and hands its signals, times and value
// changes to a sink. Declarations: "$scope"/"$upscope" build the names (scopes joined with "\"),
// every "$var" gives one signal per bit (a wider one as a bus with its bits as members, named by
// VcdBitNames); real variables give none; a "$var" under an identifier code already declared is an
// alias: labels of its own on the first declaration's signals. Data: time stamps "#n" scaled
// to nanoseconds with the exact factor of "$timescale"; scalar changes ("1!" or "1 !"), vector
// changes ("b1010 !", right-aligned and extended as the standard says, one change per bit that
// differs from its last level) and real changes ("r1.5 !", skipped). "$dumpvars" and "$dumpon"
// carry changes; the bodies of "$dumpall", "$dumpoff", "$comment" and the other sections are
// not read.
// Sink: VcdSink, or a class with the same three members that the reader calls directly. A sink
// may also offer run(): an object with the same time and value members through which a stretch
// of changes read straight from the buffer is written; it is made when such a stretch starts and
// let go when it ends, and the sink itself is not called meanwhile.
template <class Sink> class BasicVcdParser : public VcdParserBase {
public:
    explicit BasicVcdParser(Sink& sink) : m_sink(sink), m_twoByteBitSource(VcdIdTable::TwoByteCodes, -1) {
        m_oneBitSource.fill(-1);
    }

    // Reads the whole source (once). The report tells how it ended.
    void parse(VcdSource& source);
    // The same through a buffer of the given size (pieces of the file are read into it).
    void parse(VcdSource& source, std::size_t bufferSize);
    const VcdReport& report() const { return m_report; }

private:
    struct Variable {
        std::int32_t firstSource = -1; // -1: no signals (real, or not imported)
        std::int32_t width = 0;
        bool real = false;
        bool leftOut = false; // declared after the device's labels ran out
    };
    enum class Pending { None, Scalar, Vector, Real };
    static constexpr int Bottom = -2; // top of an empty stack

    bool handleToken(std::string_view token, std::int64_t line); // false: stop reading
    bool scanData(VcdTokenizer& tokenizer);                      // false: stop reading
    int top() const { return m_depth == 0 ? Bottom : m_stack[m_depth - 1]; }
    void push(int code);
    void closeSection();
    void timescaleToken(std::string_view token);
    void scopeToken(std::string_view token);
    // A new innermost scope of that name.
    void openScope(std::string_view name);
    void varToken(std::string_view token);
    void declareVariable();
    // Whether a variable of that width still gets its labels: none once a variable was left out.
    bool labelsFit(std::int64_t width) const {
        return !m_labelsUsedUp && m_labelCount + (width == 1 ? 1 : width + 1) <= MaxLabels;
    }
    // The "$var" just read is left out: the labels ran out at it or before it.
    void leaveOut();
    // The labels of the "$var" just read, on the signals from firstSource.
    void addLabels(std::int32_t firstSource, std::int32_t width);
    // The source of the scalar change at p ("1!\n" or "1!a\n": a level, the code of a one-bit
    // variable with a signal and a line feed), with the change's length; -1 when it is none.
    std::int32_t scalarSource(const char* p, std::size_t& length) const {
        if (p[2] == '\n') {
            length = 3;
            return m_oneBitSource[static_cast<unsigned char>(p[1])];
        }
        if (p[3] != '\n')
            return -1;
        length = 4;
        const int i = VcdIdTable::twoByteIndex(p + 1);
        return i < 0 ? -1 : m_twoByteBitSource[static_cast<std::size_t>(i)];
    }
    bool timeStamp(std::string_view token, std::int64_t line);
    bool valueToken(std::string_view token);
    bool applyPending(int variable);
    // The writing steps, through the sink or a run of it (Out).
    template <class Out> bool timeTicks(Out& out, std::int64_t ticks, std::int64_t line);
    template <class Out> bool applyVector(Out& out, const Variable& v, std::string_view bits);
    template <class Out> [[gnu::always_inline]] bool applyBinary(Out& out, const Variable& v, const char* bits);
    // Inlined where it is used, so a run's state stays in registers.
    template <class Out>
    [[gnu::always_inline]] bool writeGroup(Out& out, std::int32_t first, const char* next, std::size_t count);
    template <class Out> bool write(Out& out, std::int32_t sourceId, char level);
    template <class Out> bool ensureTime(Out& out);

    Sink& m_sink;
    VcdReport m_report;

    std::array<int, 16> m_stack{};
    int m_depth = 0;
    int m_counter = 0; // position of the token inside the body of the section on top

    // "$timescale" being read, and the factor in force: ns = ticks * m_mul / m_div.
    std::int64_t m_tsNumber = 0;
    const char* m_tsUnit = nullptr;
    std::int64_t m_mul = 1;
    std::int64_t m_div = 1000;

    // The open scopes' names, each followed by a backslash, outermost first (the beginning of every
    // label's name), and where each scope's part of it begins.
    std::string m_scopePath;
    std::vector<std::size_t> m_scopeStarts;
    std::string m_labelName; // the name of the label being made, in a buffer used again
    // "$var" being read.
    bool m_varReal = false;
    std::int64_t m_varWidth = 0;
    std::string m_varCode;
    std::string m_varReference;

    std::vector<Variable> m_variables;
    VcdIdTable m_ids;
    // One-byte codes and two-byte codes of printable bytes (VcdIdTable::twoByteIndex) of one-bit
    // variables with a signal: their source id, else -1.
    std::array<std::int32_t, 256> m_oneBitSource;
    std::vector<std::int32_t> m_twoByteBitSource;
    std::int32_t m_signalCount = 0;
    std::int64_t m_labelCount = 0;
    bool m_labelsUsedUp = false; // a variable was left out: so is every one after it
    std::vector<char> m_levels;  // last level written per source id, 0 before the first (LevelGroup spare at the end)

    Pending m_pending = Pending::None;
    bool m_pendingDiscarded = false; // the pending change stands in a section whose changes are not kept
    char m_pendingLevel = 0;
    std::string m_pendingBits;

    bool m_haveTime = false;
    std::int64_t m_lastTicks = 0;
    std::int64_t m_lastNs = 0;
};

using VcdParser = BasicVcdParser<VcdSink>;

} // namespace corvanta

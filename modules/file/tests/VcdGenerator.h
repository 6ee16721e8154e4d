#pragma once
#include <random>
#include <string>
#include <vector>

// The identifier code of the i-th variable as simulators count them: base 94 from '!', the lowest
// digit first ("!", "\"", ... "~", "!\"", "\"\"", ...).
inline std::string vcdCounterCode(int i) {
    std::string code;
    do {
        code += char('!' + i % 94);
        i /= 94;
    } while (i > 0);
    return code;
}

// Random but well-formed VCD files for the oracle and the fuzz corpus: scopes, variables of
// several types and widths (and real ones), vectors with ranges of both directions, codes declared
// again in other scopes, scalar changes joined and split, vectors shorter or
// longer than their variable, real changes, comments, "$dumpvars", "$dumpoff", "$dumpon",
// "$dumpall", equal and rising time stamps, assorted white space, with or without a final line
// break.
class VcdGenerator {
public:
    explicit VcdGenerator(unsigned seed) : m_rng(seed) {}

    std::string make() {
        m_out.clear();
        m_ids.clear();
        static const char* units[] = {"s", "ms", "us", "ns", "ps", "fs"};
        static const char* numbers[] = {"1", "10", "100"};
        const std::string number = numbers[pick(3)];
        const std::string unit = units[pick(6)];
        if (pick(2))
            emit("$date today $end");
        emit(pick(2) ? "$timescale " + number + unit + " $end" : "$timescale " + number + " " + unit + " $end");

        int depth = 0;
        const int vars = 1 + pick(12);
        for (int v = 0; v < vars; ++v) {
            if (pick(4) == 0 && depth < 3) {
                emit("$scope " + std::string(pick(2) ? "module" : "begin") + " sc" + std::to_string(v) + " $end");
                ++depth;
            } else if (pick(5) == 0 && depth > 0) {
                emit("$upscope $end");
                --depth;
            }
            static const char* types[] = {"wire", "reg", "integer", "logic", "bit", "tri"};
            if (!m_ids.empty() && pick(5) == 0) {
                // The same net seen from here: a code in use, with its width.
                const Var& net = m_ids[pick(static_cast<int>(m_ids.size()))];
                emit("$var " + std::string(net.real ? "real" : types[pick(6)]) + " " + std::to_string(net.width) + " " +
                     net.id + " a" + std::to_string(v) + range(net.width) + " $end");
                continue;
            }
            Var var;
            var.real = pick(8) == 0;
            var.width = var.real ? 64 : (pick(2) ? 1 : 1 + pick(12));
            var.id = newId();
            const std::string type = var.real ? "real" : types[pick(6)];
            emit("$var " + type + " " + std::to_string(var.width) + " " + var.id + " v" + std::to_string(v) +
                 range(var.width) + " $end");
            m_ids.push_back(var);
        }
        while (depth-- > 0)
            emit("$upscope $end");
        emit("$enddefinitions $end");

        long long t = 0;
        const bool dumpFirst = pick(2);
        if (dumpFirst) {
            emit("$dumpvars");
            for (const Var& v : m_ids)
                change(v);
            emit("$end");
        }
        const int steps = 1 + pick(60);
        for (int s = 0; s < steps; ++s) {
            t += pick(4);
            emit("#" + std::to_string(t));
            switch (pick(12)) {
            case 0:
                emit("$comment step " + std::to_string(s) + " #" + std::to_string(t + 1000) + " $end");
                break;
            case 1:
                emit("$dumpoff");
                for (const Var& v : m_ids)
                    emit(v.real ? "r0 " + v.id : (v.width == 1 ? "x" + v.id : "bx " + v.id));
                emit("$end");
                break;
            case 2:
                emit("$dumpon");
                for (const Var& v : m_ids)
                    change(v);
                emit("$end");
                break;
            case 3:
                emit("$dumpall");
                for (const Var& v : m_ids)
                    change(v);
                emit("$end");
                break;
            default:
                break;
            }
            const int changes = pick(5);
            for (int c = 0; c < changes; ++c)
                change(m_ids[pick(static_cast<int>(m_ids.size()))]);
        }
        if (pick(2))
            emit("#" + std::to_string(t + 1 + pick(5)));
        if (pick(3) == 0 && !m_out.empty())
            m_out.pop_back(); // no line break at the end
        return m_out;
    }

private:
    struct Var {
        std::string id;
        int width = 1;
        bool real = false;
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::string space() {
        static const char* spaces[] = {" ", "\t", "\n", "\r\n", "  \n\t"};
        return spaces[pick(5)];
    }
    void emit(const std::string& line) { m_out += line + (pick(4) ? "\n" : space() + "\n"); }

    std::string newId() {
        for (;;) {
            std::string id;
            const int len = 1 + pick(3);
            for (int i = 0; i < len; ++i)
                id += char('!' + pick(94));
            bool taken = false;
            for (const Var& v : m_ids)
                taken = taken || v.id == id;
            if (!taken)
                return id;
        }
    }

    // A vector's range in one of the ways declarations write it, or none; now and then one that does
    // not match the width.
    std::string range(int width) {
        if (width == 1 || pick(3) == 0)
            return "";
        const std::string w = std::to_string(width);
        const std::string less = std::to_string(width - 1);
        switch (pick(5)) {
        case 0:
            return " [" + less + ":0]";
        case 1:
            return "[" + less + ":0]";
        case 2:
            return " [0:" + less + "]";
        case 3:
            return " [" + w + ":1]";
        default:
            return " [" + w + ":0]";
        }
    }

    char level() {
        static const char levels[] = "0101010101xzXZu";
        return levels[pick(15)];
    }

    void change(const Var& v) {
        if (v.real) {
            emit("r" + std::to_string(pick(100)) + ".5" + space() + v.id);
        } else if (v.width == 1) {
            emit(pick(2) ? std::string(1, level()) + v.id : std::string(1, level()) + space() + v.id);
        } else {
            std::string bits;
            const int len = 1 + pick(v.width + 2);
            for (int i = 0; i < len; ++i)
                bits += pick(6) ? char('0' + pick(2)) : level();
            emit((pick(5) ? "b" : "B") + bits + space() + v.id);
        }
    }

    std::mt19937 m_rng;
    std::string m_out;
    std::vector<Var> m_ids;
};

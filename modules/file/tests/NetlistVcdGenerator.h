#pragma once
#include "VcdGenerator.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// VCD files as a logic simulator dumps a netlist, at the scale users bring, for tests and
// benchmarks: declarations in nested scopes, one-bit variables and vectors, identifier codes
// counted as simulators count them (one byte for the first 94 variables, two up to 8,836, three
// beyond), a "$dumpvars" that gives every variable its first value, then time stamps with changes.
// Nothing is checked in: the caller has the file written where it wants it, and the generator tells
// what it declared (each variable's scopes, name, range and width) and what the dump holds (the
// value and time records an import must keep), so an import can be checked against the user's
// meaning of the file rather than against the importer's own rules.
//
// Shapes (the same shape and seed always give the same file):
// - netlist(n): n variables under "top" in three levels of instance scopes (u_core*, u_unit*,
//   u_cell*), each cell holding 24 variables and each core 4 ports of its own ("clk", "rst_n",
//   "bus_in [15:0]", "bus_out [15:0]"); one variable in 20 is a vector of 2, 4 or 8 bits in a cell,
//   its range written [msb:0] mostly, now and then [0:msb], as a token of its own or joined to the
//   name ("d3 [1:0]", "d23[3:0]"). Every name but the scopes' repeats in other scopes: only the
//   scope path tells them apart. 1,000 variables make 1,262 labels, 10,000 make 12,554 and 100,000
//   make 125,410 (120,280 bits).
// - vectors(count, width): count vectors of that width in one scope "top".
// - flatBits(count): count one-bit variables in one scope "top".
// Each dump has 100 time stamps after "$dumpvars" and changes about a twentieth of the variables
// at each, so its size grows with the variables; each file fits a device: labels within 131,072,
// value records well within the store's 2,621,440 and time records within its 262,145 (but for
// netlistBeyondDevice(n), whose labels do not fit).

// A declared scope: its name and those of the scopes around it.
struct NetlistVcdScope {
    std::string name;
    int parent = -1;               // index in NetlistVcd::scopes(), -1 for an outermost scope
    std::vector<std::string> path; // the names from the outermost scope to this one
};

// A declared variable.
struct NetlistVcdVariable {
    int scope = 0;    // index in NetlistVcd::scopes()
    std::string name; // without the range: "n12", "bus_in"
    int width = 1;
    int msb = 0; // a vector's range as declared: [msb:lsb] (msb < lsb for an ascending one)
    int lsb = 0;
    std::string code; // identifier code

    bool vector() const { return width > 1; }
    // The reference as the declaration writes it, its tokens joined: "n12", "bus_in[15:0]".
    std::string reference() const {
        return vector() ? name + "[" + std::to_string(msb) + ":" + std::to_string(lsb) + "]" : name;
    }
    // A vector's bit at a place of its value (place 0 is the leftmost, most significant character of
    // a change): its index in the declared range, and its name "bus_in[15]".
    int bitIndex(int place) const { return msb >= lsb ? msb - place : msb + place; }
    std::string bitName(int place) const { return name + "[" + std::to_string(bitIndex(place)) + "]"; }
};

class NetlistVcd {
public:
    static constexpr int TimeStamps = 100;               // after the "$dumpvars" at time 0
    static constexpr std::int64_t DeviceLabels = 131072; // the most labels a file device keeps

    static NetlistVcd netlist(int variables, unsigned seed = 1) {
        NetlistVcd vcd(seed);
        vcd.declareNetlist(variables);
        return vcd;
    }
    // The same shape with more labels than a device keeps: the import keeps the variables up to
    // the first whose labels do not fit (keptVariables), and valueRecords() counts the changes of
    // every variable, as a device without the limit would keep them.
    static NetlistVcd netlistBeyondDevice(int variables, unsigned seed = 1) {
        NetlistVcd vcd(seed);
        vcd.m_beyondDevice = true;
        vcd.declareNetlist(variables);
        return vcd;
    }
    static NetlistVcd vectors(int count, int width, unsigned seed = 1) {
        NetlistVcd vcd(seed);
        vcd.declareFlat(count, width);
        return vcd;
    }
    static NetlistVcd flatBits(int count, unsigned seed = 1) {
        NetlistVcd vcd(seed);
        vcd.declareFlat(count, 1);
        return vcd;
    }

    const std::vector<NetlistVcdScope>& scopes() const { return m_scopes; }
    // In declaration order.
    const std::vector<NetlistVcdVariable>& variables() const { return m_variables; }
    // The scopes of a variable, outermost first, each followed by the separator: "top\u_core0\".
    std::string scopePath(const NetlistVcdVariable& v, std::string_view separator) const {
        std::string out;
        for (const std::string& s : m_scopes[static_cast<std::size_t>(v.scope)].path) {
            out += s;
            out += separator;
        }
        return out;
    }

    // Counts of the declarations.
    std::int64_t bits() const { return m_bits; }   // one per bit of every variable
    std::int64_t buses() const { return m_buses; } // the vectors
    std::int64_t labels() const { return m_bits + m_buses; }
    // The variables a device keeps labels for: those before the first whose labels (one for a bit,
    // width + 1 for a vector) would take the count past 131,072.
    std::size_t keptVariables() const {
        std::int64_t labels = 0;
        for (std::size_t i = 0; i < m_variables.size(); ++i) {
            labels += m_variables[i].vector() ? m_variables[i].width + 1 : 1;
            if (labels > DeviceLabels)
                return i;
        }
        return m_variables.size();
    }

    // Writes the file (the whole file each time, the same bytes each time); throws
    // std::runtime_error when it cannot be written.
    void write(const std::string& path) {
        std::ofstream out(path, std::ios::binary);
        write(out);
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    void write(std::ostream& out) {
        out << m_header;
        writeDump(out);
    }
    std::string text() {
        std::ostringstream out;
        write(out);
        return out.str();
    }

    // Known once the file was written: what an import must keep of its dump.
    std::int64_t bytes() const { return m_bytes; }              // the file's size
    std::int64_t valueRecords() const { return m_values; }      // changes of a bit's level, first levels included
    std::int64_t timeRecords() const { return TimeStamps + 1; } // the time stamps with changes (time 0 included)
    std::int64_t endTime() const { return m_endTime; }          // the last time stamp (no changes): the end, in ns
    std::int64_t changesPerTimeStamp() const { return m_changesPerTime; }

private:
    explicit NetlistVcd(unsigned seed) : m_seed(seed) {}

    int openScope(const std::string& name, int parent) {
        NetlistVcdScope s;
        s.name = name;
        s.parent = parent;
        if (parent >= 0)
            s.path = m_scopes[static_cast<std::size_t>(parent)].path;
        s.path.push_back(name);
        m_scopes.push_back(std::move(s));
        m_header += "$scope module " + name + " $end\n";
        return static_cast<int>(m_scopes.size()) - 1;
    }
    void closeScope() { m_header += "$upscope $end\n"; }

    // A variable of the innermost open scope; vectors with a range of [msb:lsb], the range a token of
    // its own unless joined.
    void declare(int scope, const std::string& name, int width, bool ascending = false, bool joined = false) {
        NetlistVcdVariable v;
        v.scope = scope;
        v.name = name;
        v.width = width;
        v.msb = width > 1 && !ascending ? width - 1 : 0;
        v.lsb = width > 1 && ascending ? width - 1 : 0;
        v.code = vcdCounterCode(static_cast<int>(m_variables.size()));
        m_header += "$var " + std::string(width == 1 ? "wire" : "reg") + " " + std::to_string(width) + " " + v.code +
                    " " + v.name;
        if (v.vector())
            m_header += (joined ? "[" : " [") + std::to_string(v.msb) + ":" + std::to_string(v.lsb) + "]";
        m_header += " $end\n";
        m_bits += width;
        m_buses += v.vector() ? 1 : 0;
        m_variables.push_back(std::move(v));
    }

    void begin() { m_header = "$date netlist $end\n$version corvanta netlist generator $end\n$timescale 1 ps $end\n"; }
    void end() {
        m_header += "$enddefinitions $end\n";
        if (m_variables.empty())
            throw std::logic_error("a netlist VCD needs at least one variable");
        if (labels() > DeviceLabels && !m_beyondDevice)
            throw std::logic_error("more labels than a device holds");
    }

    void declareNetlist(int count) {
        begin();
        constexpr int CellVariables = 24;
        constexpr int CellsPerUnit = 8;
        constexpr int UnitsPerCore = 8;
        const int top = openScope("top", -1);
        int core = -1;
        int unit = -1;
        int cell = 0;  // cells made
        int local = 0; // variables made in the cell open now
        int left = count;
        while (left > 0) {
            const bool newCore = cell % (CellsPerUnit * UnitsPerCore) == 0 && local == 0;
            const bool newUnit = cell % CellsPerUnit == 0 && local == 0;
            if (newCore) {
                if (core >= 0) {
                    closeScope(); // the unit
                    closeScope(); // the core
                }
                core = openScope("u_core" + std::to_string(cell / (CellsPerUnit * UnitsPerCore)), top);
                // The core's ports, before its units.
                const char* ports[] = {"clk", "rst_n", "bus_in", "bus_out"};
                for (int p = 0; p < 4 && left > 0; ++p, --left)
                    declare(core, ports[p], p < 2 ? 1 : 16);
                unit = -1;
                if (left == 0)
                    break;
            }
            if (newUnit) {
                if (unit >= 0)
                    closeScope();
                unit = openScope("u_unit" + std::to_string((cell / CellsPerUnit) % UnitsPerCore), core);
            }
            const int cellScope = local == 0 ? openScope("u_cell" + std::to_string(cell % CellsPerUnit), unit)
                                             : static_cast<int>(m_scopes.size()) - 1;
            // One variable in 20 (counted over the whole file) is a vector.
            const int serial = static_cast<int>(m_variables.size());
            if (serial % 20 == 7) {
                static const int widths[] = {2, 4, 8};
                const int w = widths[(serial / 20) % 3];
                declare(cellScope, "d" + std::to_string(local), w, (serial / 20) % 5 == 4, (serial / 20) % 2 == 1);
            } else {
                declare(cellScope, "n" + std::to_string(local), 1);
            }
            --left;
            if (++local == CellVariables || left == 0) {
                closeScope();
                local = 0;
                ++cell;
            }
        }
        if (unit >= 0)
            closeScope();
        if (core >= 0)
            closeScope();
        closeScope(); // top
        end();
    }

    void declareFlat(int count, int width) {
        begin();
        const int top = openScope("top", -1);
        for (int i = 0; i < count; ++i)
            declare(top, (width == 1 ? "s" : "v") + std::to_string(i), width);
        closeScope();
        end();
    }

    // The dump: every variable's first level at time 0 (one-bit variables 'x' now and then, vectors
    // "bx" now and then), then the time stamps, each with changes of variables picked at random: a
    // one-bit variable toggles, a vector counts up or flips a bit and is written at its full width,
    // so every change written changes at least one bit. Counts the value records an import keeps:
    // one per bit whose level differs from its last one (every first level).
    void writeDump(std::ostream& out) {
        std::mt19937 rng(m_seed);
        const std::size_t n = m_variables.size();
        std::vector<std::size_t> first(n + 1, 0); // where each variable's levels lie in `levels`
        for (std::size_t i = 0; i < n; ++i)
            first[i + 1] = first[i] + static_cast<std::size_t>(m_variables[i].width);
        std::string levels(first[n], ' ');
        m_values = 0;
        std::int64_t bytes = static_cast<std::int64_t>(m_header.size());
        std::string text = "#0\n$dumpvars\n";
        for (std::size_t i = 0; i < n; ++i) {
            const NetlistVcdVariable& v = m_variables[i];
            char* bits = levels.data() + first[i];
            const bool unknown = i % 16 == 5;
            for (int b = 0; b < v.width; ++b)
                bits[b] = unknown ? 'x' : char('0' + (rng() & 1));
            m_values += v.width;
            if (!v.vector())
                text += std::string(1, bits[0]) + v.code + "\n";
            else if (unknown)
                text += "bx " + v.code + "\n";
            else
                text += "b" + std::string(bits, static_cast<std::size_t>(v.width)) + " " + v.code + "\n";
        }
        text += "$end\n";
        m_changesPerTime = std::max<std::int64_t>(1, static_cast<std::int64_t>(n) / 20);
        std::int64_t t = 0;
        for (int s = 0; s < TimeStamps; ++s) {
            out << text;
            bytes += static_cast<std::int64_t>(text.size());
            t += 1000 * (1 + rng() % 4);
            text = "#" + std::to_string(t) + "\n";
            for (std::int64_t c = 0; c < m_changesPerTime; ++c) {
                const std::size_t i = rng() % n;
                const NetlistVcdVariable& v = m_variables[i];
                char* bits = levels.data() + first[i];
                const std::string before(bits, static_cast<std::size_t>(v.width));
                if (std::string_view(bits, static_cast<std::size_t>(v.width)).find_first_not_of("01") !=
                    std::string_view::npos) {
                    for (int b = 0; b < v.width; ++b)
                        bits[b] = char('0' + (rng() & 1));
                } else if (!v.vector()) {
                    bits[0] = bits[0] == '1' ? '0' : '1';
                } else if (rng() & 1) {
                    int b = v.width; // count up
                    while (b > 0 && bits[b - 1] == '1')
                        bits[--b] = '0';
                    if (b > 0)
                        bits[b - 1] = '1';
                } else {
                    char& b = bits[rng() % static_cast<unsigned>(v.width)];
                    b = b == '1' ? '0' : '1';
                }
                for (int b = 0; b < v.width; ++b)
                    m_values += bits[b] != before[static_cast<std::size_t>(b)] ? 1 : 0;
                if (v.vector())
                    text += "b" + std::string(bits, static_cast<std::size_t>(v.width)) + " " + v.code + "\n";
                else
                    text += std::string(1, bits[0]) + v.code + "\n";
            }
        }
        t += 1000;
        text += "#" + std::to_string(t) + "\n";
        out << text;
        bytes += static_cast<std::int64_t>(text.size());
        m_bytes = bytes;
        m_endTime = t / 1000; // the timescale is 1 ps
    }

    unsigned m_seed;
    bool m_beyondDevice = false;
    std::string m_header;
    std::vector<NetlistVcdScope> m_scopes;
    std::vector<NetlistVcdVariable> m_variables;
    std::int64_t m_bits = 0;
    std::int64_t m_buses = 0;
    std::int64_t m_bytes = 0;
    std::int64_t m_values = 0;
    std::int64_t m_endTime = 0;
    std::int64_t m_changesPerTime = 0;
};

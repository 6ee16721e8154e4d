#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvanta {

// Identifier code -> variable index. One-byte codes index an array, and so do two-byte and
// three-byte codes of printable bytes ('!' to '~', what dump writers use up to the 830,000th or so
// variable: codes declared one after the other lie side by side, so a netlist's changes look up a
// compact part of the table rather than scattered slots of a hash table); other codes of up to
// seven bytes are packed into one integer and kept in a flat open-addressing
// table; longer ones go to a string map. Its lookups are not exported, so the reader calls them directly
// (an exported inline member would be called through the symbol table).
class VcdIdTable {
public:
    // The number of two-byte and three-byte codes of printable bytes.
    static constexpr int TwoByteCodes = 94 * 94;
    static constexpr int ThreeByteCodes = 94 * 94 * 94;

    VcdIdTable() : m_double(TwoByteCodes, -1), m_slots(64) { m_single.fill(-1); }

    // The variable of a one-byte code, -1 when it was never added.
    int findOne(char code) const { return m_single[static_cast<unsigned char>(code)]; }

    // The place of the two-byte code at p among the printable ones, -1 when a byte is not
    // printable (a separator among them). Dump writers count codes up from the first byte, so
    // codes declared one after the other lie side by side.
    static int twoByteIndex(const char* p) {
        const unsigned a = static_cast<unsigned char>(p[0]) - 33u;
        const unsigned b = static_cast<unsigned char>(p[1]) - 33u;
        return a < 94 && b < 94 ? static_cast<int>(b * 94 + a) : -1;
    }
    // The variable of the two bytes at p as a code, -1 when it was never added or a byte is not
    // printable.
    int findTwo(const char* p) const {
        const int i = twoByteIndex(p);
        return i < 0 ? -1 : m_double[static_cast<std::size_t>(i)];
    }

    // The place of the three-byte code at p among the printable ones, -1 as above.
    static int threeByteIndex(const char* p) {
        const int low = twoByteIndex(p);
        const unsigned c = static_cast<unsigned char>(p[2]) - 33u;
        return low >= 0 && c < 94 ? static_cast<int>(c) * TwoByteCodes + low : -1;
    }

    // -1 when the code was never added.
    [[gnu::visibility("hidden")]] int find(std::string_view code) const {
        if (code.size() == 1)
            return m_single[static_cast<unsigned char>(code[0])];
        if (code.size() == 2 && twoByteIndex(code.data()) >= 0)
            return findTwo(code.data());
        if (const int i = code.size() == 3 ? threeByteIndex(code.data()) : -1; i >= 0)
            return m_triple ? m_triple.get()[i] - 1 : -1;
        if (code.size() <= 7) {
            const std::uint64_t key = pack(code);
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
                const Slot& s = m_slots[i];
                if (s.key == key)
                    return s.value;
                if (s.key == 0)
                    return -1;
            }
        }
        const auto it = m_long.find(std::string(code));
        return it == m_long.end() ? -1 : it->second;
    }

    // Adds the code unless it is there already (the first one stays). True when added.
    [[gnu::visibility("hidden")]] bool add(std::string_view code, int value) {
        if (find(code) >= 0)
            return false;
        if (code.size() == 1) {
            m_single[static_cast<unsigned char>(code[0])] = value;
            return true;
        }
        if (const int i = code.size() == 2 ? twoByteIndex(code.data()) : -1; i >= 0) {
            m_double[static_cast<std::size_t>(i)] = value;
            return true;
        }
        if (const int i = code.size() == 3 ? threeByteIndex(code.data()) : -1; i >= 0) {
            if (!m_triple) {
                // Zero-filled by the system: only the parts that codes are added to take memory.
                m_triple.reset(static_cast<int*>(std::calloc(ThreeByteCodes, sizeof(int))));
                if (!m_triple)
                    throw std::bad_alloc();
            }
            m_triple.get()[i] = value + 1;
            return true;
        }
        if (code.size() > 7) {
            m_long.emplace(std::string(code), value);
            return true;
        }
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        insert(pack(code), value);
        ++m_count;
        return true;
    }

private:
    struct Slot {
        std::uint64_t key = 0; // 0: empty; a used key always holds its length in the top byte
        int value = -1;
    };

    static std::uint64_t pack(std::string_view code) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < code.size(); ++i)
            key |= static_cast<std::uint64_t>(static_cast<unsigned char>(code[i])) << (8 * i);
        return key | (static_cast<std::uint64_t>(code.size() + 1) << 56);
    }
    static std::size_t hash(std::uint64_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20); }

    void insert(std::uint64_t key, int value) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash(key) & mask;
        while (m_slots[i].key != 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{key, value};
    }
    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.key != 0)
                insert(s.key, s.value);
    }

    std::array<int, 256> m_single;
    std::vector<int> m_double; // TwoByteCodes entries
    struct Free {
        void operator()(int* p) const { std::free(p); }
    };
    // ThreeByteCodes entries, made at the first such code: the variable + 1, 0 for none.
    std::unique_ptr<int, Free> m_triple;
    std::vector<Slot> m_slots; // size a power of two, at most half full
    std::size_t m_count = 0;
    std::unordered_map<std::string, int> m_long;
};

} // namespace corvanta

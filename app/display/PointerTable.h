#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvanta {

// A hash table from pointers to small values, kept in one array (open addressing, linear probing,
// deletion by shifting the following entries back): a fill of many thousand entries costs a few
// tens of instructions each and no allocation per entry, unlike std::unordered_map's nodes. The
// pointers are keys only, never followed, so a pointer to a deleted object may be looked up.
template <typename Value> class PointerTable {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    Value* find(const void* key) {
        if (!key || m_slots.empty())
            return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            Slot& s = m_slots[i];
            if (s.key == key)
                return &s.value;
            if (!s.key)
                return nullptr;
        }
    }
    const Value* find(const void* key) const { return const_cast<PointerTable*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }

    // The entry of `key` (not null), made with a default value when absent; true in `.second`
    // when made.
    std::pair<Value*, bool> insert(const void* key) {
        if ((m_size + 1) * 2 > m_slots.size())
            grow(m_size + 1);
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            Slot& s = m_slots[i];
            if (s.key == key)
                return {&s.value, false};
            if (!s.key) {
                s.key = key;
                s.value = Value{};
                ++m_size;
                return {&s.value, true};
            }
        }
    }

    bool erase(const void* key) {
        if (!key || m_slots.empty())
            return false;
        std::size_t i = home(key);
        while (m_slots[i].key != key) {
            if (!m_slots[i].key)
                return false;
            i = (i + 1) & mask();
        }
        // Move back each following entry of the run whose home does not lie between the hole and
        // it, so that every entry stays reachable from its home without gaps.
        for (std::size_t j = (i + 1) & mask(); m_slots[j].key; j = (j + 1) & mask()) {
            const std::size_t k = home(m_slots[j].key);
            const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (between)
                continue;
            m_slots[i] = m_slots[j];
            i = j;
        }
        m_slots[i] = Slot{};
        --m_size;
        return true;
    }

    void clear() {
        for (Slot& s : m_slots)
            s = Slot{};
        m_size = 0;
    }

    // Room for `count` entries in all without growing.
    void reserve(std::size_t count) {
        if (count * 2 > m_slots.size())
            grow(count);
    }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };

    std::size_t mask() const { return m_slots.size() - 1; }
    std::size_t home(const void* key) const {
        const std::uint64_t h =
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> m_shift);
    }
    void grow(std::size_t count) {
        std::size_t capacity = 16;
        unsigned bits = 4;
        while (capacity < count * 2) {
            capacity *= 2;
            ++bits;
        }
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_shift = 64 - bits;
        m_size = 0;
        for (const Slot& s : old)
            if (s.key)
                *insert(s.key).first = s.value;
    }

    std::vector<Slot> m_slots;
    unsigned m_shift = 64;
    std::size_t m_size = 0;
};

} // namespace corvanta

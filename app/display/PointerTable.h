#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvanta {

// The value of a PointerTable used as a set: its slots hold the keys alone.
struct NoValue {};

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
        for (std::size_t i = home(key);; i = next(i)) {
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
            grow(std::max(m_size + 1, m_slots.size())); // twice the room: one by one stays linear
        for (std::size_t i = home(key);; i = next(i)) {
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

    // Makes the entries of key(0) ... key(n - 1) (none null) as insert() would one after another,
    // and calls visit(i, value, made) for each. A fill of many thousand keys would miss the cache at
    // nearly every key, the hash scattering them over the whole array: here the keys are entered
    // in the order of their home slots (groupOrder), so the slots are written in ascending
    // order. Equal keys are entered in their order, and only the first of them is made.
    template <typename KeyOf, typename Visit> void insertMany(std::size_t n, KeyOf key, Visit visit) {
        if (n == 0)
            return;
        reserve(m_size + n);
        groupOrder(n, key);
        for (std::size_t at = 0; at < n; ++at) {
            ahead(at);
            const std::uint32_t i = m_order[at];
            const auto [value, made] = insert(m_keys[i]);
            visit(i, *value, made);
        }
    }

    // Calls visit(i, value) for the entry of each key(i) that is in the table, and erases the
    // entry when visit returns true; as many find() and erase() one after another would, equal keys
    // in their order, but in the order of the home slots, as insertMany.
    template <typename KeyOf, typename Visit> void updateMany(std::size_t n, KeyOf key, Visit visit) {
        groupOrder(n, key);
        for (std::size_t at = 0; at < n; ++at) {
            ahead(at);
            const std::uint32_t i = m_order[at];
            Value* value = find(m_keys[i]);
            if (value && visit(static_cast<std::size_t>(i), *value))
                erase(m_keys[i]);
        }
    }

    bool erase(const void* key) {
        if (!key || m_slots.empty())
            return false;
        std::size_t i = home(key);
        while (m_slots[i].key != key) {
            if (!m_slots[i].key)
                return false;
            i = next(i);
        }
        // Move back each following entry of the run whose home does not lie between the hole and
        // it, so that every entry stays reachable from its home without gaps.
        for (std::size_t j = next(i); m_slots[j].key; j = next(j)) {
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
    // Below this many keys insertMany and updateMany take them in their order: the grouping would cost more
    // than it saves.
    static constexpr std::size_t ManyFrom = 256;
    // Groups of at most 2^12: the counts stay in the first-level cache, and a group's slots span a
    // few cache lines.
    static constexpr unsigned GroupBits = 12;
    // How many keys of a batch ahead of the one entered the slot of a key is fetched: the slots
    // come in ascending order, but with gaps that the processor's own prefetching does not bridge.
    static constexpr std::size_t Ahead = 8;

    struct Slot {
        const void* key = nullptr;
        [[no_unique_address]] Value value{};
    };

    // Fills m_order with the indices 0 ... n - 1 of the keys, ordered by their home slots (a
    // stable counting pass over the leading bits of their hashes, so equal keys keep their
    // order), and m_keys with key(i) at i. Below ManyFrom keys, or in an empty table, the keys'
    // own order.
    template <typename KeyOf> void groupOrder(std::size_t n, KeyOf key) {
        // The keys are read once, in their order: key(i) may follow a pointer that the grouped
        // order would miss the cache on.
        m_keys.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            m_keys[i] = key(i);
        m_order.resize(n);
        if (n < ManyFrom || m_slots.empty()) {
            for (std::size_t i = 0; i < n; ++i)
                m_order[i] = static_cast<std::uint32_t>(i);
            return;
        }
        // A home slot grows with the hash, so the hash's leading bits order the homes.
        constexpr unsigned drop = 64 - GroupBits;
        std::uint32_t start[(std::size_t{1} << GroupBits) + 1] = {};
        for (std::size_t i = 0; i < n; ++i)
            ++start[(hash(m_keys[i]) >> drop) + 1];
        for (std::size_t g = 1; g <= (std::size_t{1} << GroupBits); ++g)
            start[g] += start[g - 1];
        for (std::size_t i = 0; i < n; ++i)
            m_order[start[hash(m_keys[i]) >> drop]++] = static_cast<std::uint32_t>(i);
    }
    // Asks for the home slot of the key Ahead places after `at` in m_order.
    void ahead(std::size_t at) const {
        if (at + Ahead < m_order.size() && !m_slots.empty())
            __builtin_prefetch(&m_slots[home(m_keys[m_order[at + Ahead]])], 1);
    }

    std::size_t next(std::size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }
    static std::uint64_t hash(const void* key) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    }
    // The hash scaled to the slots (its high bits): any number of slots, not only powers of two,
    // so that a table made for a fill has no more room than it needs.
    std::size_t home(const void* key) const {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(hash(key)) * m_slots.size()) >> 64);
    }
    // Room for `count` entries: at least twice their number of slots.
    void grow(std::size_t count) {
        std::vector<Slot> old(std::max<std::size_t>(16, count * 2));
        old.swap(m_slots);
        m_size = 0;
        for (const Slot& s : old)
            if (s.key)
                *insert(s.key).first = s.value;
    }

    std::vector<Slot> m_slots;
    // The batches' keys and their order, kept from one batch to the next: a large fill would
    // otherwise take fresh pages, and their faults, each time.
    std::vector<const void*> m_keys;
    std::vector<std::uint32_t> m_order;
    std::size_t m_size = 0;
};

} // namespace corvanta

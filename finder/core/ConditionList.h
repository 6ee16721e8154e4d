#pragma once
#include "FinderSetValue.h"

#include <memory>
#include <vector>

namespace corvanta::finder {

// The loaded condition sequence: the records in file order, owned here. A group record is
// followed directly by its members (nGroupIndex its list index, nGroupRole 2).
class ConditionList {
public:
    // Appends the record and returns its index.
    int add(std::unique_ptr<FinderSetValue> record) {
        m_records.push_back(std::move(record));
        return static_cast<int>(m_records.size()) - 1;
    }
    int size() const { return static_cast<int>(m_records.size()); }
    bool empty() const { return m_records.empty(); }
    // The record at the index; null outside the list.
    FinderSetValue* at(int index) const {
        return index >= 0 && index < size() ? m_records[static_cast<std::size_t>(index)].get() : nullptr;
    }
    FinderSetValue& operator[](int index) const { return *m_records[static_cast<std::size_t>(index)]; }
    void clear() { m_records.clear(); }

private:
    std::vector<std::unique_ptr<FinderSetValue>> m_records;
};

} // namespace corvanta::finder

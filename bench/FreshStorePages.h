#pragma once
#include "kernel/SharedMapping.h"
#include "store/ValueChangeStore.h"

#include <memory>
#include <vector>

namespace corvanta::bench {

// The platform keeps the memory of stores that went (two at most) for the next stores. A program
// opening its first file writes into fresh pages: a benchmark of an open takes the kept memory
// aside before each iteration, outside the timing, so that every iteration's store is made anew.
class FreshStorePages {
public:
    void takeKeptAside() {
        m_aside.clear(); // back to the platform, which keeps two at most
        for (int i = 0; i < 2; ++i)
            m_aside.push_back(std::make_unique<SharedMapping>(ValueChangeStore::Bytes, SharedMapping::Contents::Any));
    }

private:
    std::vector<std::unique_ptr<SharedMapping>> m_aside;
};

} // namespace corvanta::bench

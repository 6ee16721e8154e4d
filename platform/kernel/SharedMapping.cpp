#include "SharedMapping.h"

#include <sys/mman.h>

#include <mutex>
#include <utility>
#include <vector>

namespace corvanta {

namespace {

// Large blocks of any contents that go are kept (at most two) for the next such block of their size.
constexpr std::size_t kKeepFromBytes = std::size_t{1} << 20;
constexpr std::size_t kKeptBlocks = 2;

std::mutex& keptMutex()
{
    static std::mutex m;
    return m;
}

std::vector<std::pair<void*, std::size_t>>& keptBlocks()
{
    static std::vector<std::pair<void*, std::size_t>> blocks;
    return blocks;
}

void* takeKept(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(keptMutex());
    auto& kept = keptBlocks();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->second == bytes) {
            void* p = it->first;
            kept.erase(it);
            return p;
        }
    }
    return nullptr;
}

bool keep(void* p, std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(keptMutex());
    auto& kept = keptBlocks();
    if (kept.size() >= kKeptBlocks)
        return false;
    kept.emplace_back(p, bytes);
    return true;
}

} // namespace

// Anonymous mappings are zero-filled and only take pages that are touched, like the page file.
SharedMapping::SharedMapping(std::size_t bytes, Contents contents)
{
    if (bytes == 0)
        return;
    m_keepable = contents == Contents::Any && bytes >= kKeepFromBytes;
    if (m_keepable) {
        if (void* p = takeKept(bytes)) {
            m_data = p;
            m_size = bytes;
            return;
        }
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        m_data = p;
        m_size = bytes;
    }
}

SharedMapping::~SharedMapping()
{
    if (m_data && !(m_keepable && keep(m_data, m_size)))
        munmap(m_data, m_size);
}

} // namespace corvanta

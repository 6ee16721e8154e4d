#include "SharedMapping.h"

#include <sys/mman.h>

namespace corvanta {

// Anonymous mappings are zero-filled and only take pages that are touched, like the page file.
SharedMapping::SharedMapping(std::size_t bytes)
{
    if (bytes == 0)
        return;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        m_data = p;
        m_size = bytes;
    }
}

SharedMapping::~SharedMapping()
{
    if (m_data)
        munmap(m_data, m_size);
}

} // namespace corvanta

#pragma once
#include <cstddef>
#include <memory>

namespace corvanta {

// A block of zero-filled memory shared by everything in the process that opens it by name:
// what a page-file mapping is to the devices and the views.
class SharedMapping {
public:
    explicit SharedMapping(std::size_t bytes);
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Null when the memory could not be had.
    void* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace corvanta

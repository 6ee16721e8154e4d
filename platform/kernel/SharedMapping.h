#pragma once
#include <cstddef>
#include <memory>

namespace corvanta {

// A block of memory shared by everything in the process that opens it by name: what a page-file
// mapping is to the devices and the views.
class SharedMapping {
public:
    enum class Contents {
        Zeroed, // every byte 0, as a fresh page-file mapping
        // Whatever the block held: the owner clears what it reads. Such a block may be the memory
        // of a block of the same size that went before, kept with its pages in place: that spares
        // touching fresh pages one by one, the dearest part of filling a device's store, and a
        // device that goes is usually followed by a new one (a new or opened document).
        Any,
    };

    explicit SharedMapping(std::size_t bytes, Contents contents = Contents::Zeroed);
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Null when the memory could not be had.
    void* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_keepable = false; // of any contents and large: kept for the next such block when it goes
};

// Fresh zero-filled memory of the process's own, on huge-page boundaries (2 MiB), that asks the
// system for huge pages: touching it costs one fault per huge page where the system gives them,
// one per 4 KiB page elsewhere. For large blocks that are filled at once. Null when it cannot be had; given back with unmapBlock.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
void* mapHugePageBlock(std::size_t bytes);
void unmapBlock(void* p, std::size_t bytes);

} // namespace corvanta

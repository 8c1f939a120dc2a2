#include "tools/port/line_text.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

namespace tools::port {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMapFrom = size_t{1} << 20;  // smaller buffers come from the heap

// A private anonymous mapping of size bytes (a multiple of kHugePage) that starts on a
// huge-page boundary, so that every part of it can be a huge page; nullptr when there is none.
char* MapAligned(size_t size) {
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = start + size + kHugePage - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only advice: where huge pages are off, the mapping works with small ones.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

void TGrowBuffer::Reserve(size_t capacity, size_t used) {
    if (capacity <= capacity_) return;
    if (capacity < kMapFrom) {
        // Never mapped yet: a mapped buffer is already larger than this.
        char* data = static_cast<char*>(std::realloc(data_, capacity));
        if (!data) throw std::bad_alloc();
        data_ = data;
        capacity_ = capacity;
        return;
    }
    const size_t size = (capacity + kHugePage - 1) & ~(kHugePage - 1);
    char* data = MapAligned(size);
    if (!data) throw std::bad_alloc();
    if (used > 0) std::memcpy(data, data_, used);
    Free();
    data_ = data;
    capacity_ = size;
    mapped_ = true;
}

void TGrowBuffer::Free() {
    if (mapped_) ::munmap(data_, capacity_);
    else std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = false;
}

void TLineText::Reserve(size_t bytes, size_t lines) {
    try {
        text_.Reserve(bytes, size_);
        ends_.Reserve(lines * sizeof(size_t), count_ * sizeof(size_t));
    } catch (const std::bad_alloc&) {
        // The text grows as it needs to instead.
    }
}

void TLineText::AppendTo(plat::TStringList& list) const {
    for (int32_t i = 0; i < Count(); ++i) list.Add(std::string(Line(i)));
}

}  // namespace tools::port

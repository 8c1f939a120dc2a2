#include "platform/bigmem.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

namespace {

constexpr size_t kHuge = size_t{2} << 20;
// Below this a block comes from the ordinary heap.
constexpr size_t kMapFrom = size_t{1} << 20;

size_t MappedSize(size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }

}  // namespace

void* AllocateBig(size_t bytes) {
    if (bytes < kMapFrom) return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHuge) throw std::bad_alloc();
    // Huge pages need a 2 MiB aligned range: map one page more and give back the ends.
    const size_t size = MappedSize(bytes);
    void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    // aligned is below start + kHuge, so part of the mapping always lies past the block.
    const uintptr_t tail = aligned + size;
    munmap(reinterpret_cast<void*>(tail), start + size + kHuge - tail);
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // only advice: without huge pages the block still works
    return block;
}

void FreeBig(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kMapFrom) {
        ::operator delete(block);
        return;
    }
    munmap(block, MappedSize(bytes));
}

}  // namespace plat

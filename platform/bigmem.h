// Memory for a large document held whole (its text and its table of lines). Large blocks are
// mapped directly and marked for huge pages: a million-line document touches tens of megabytes
// of fresh memory at once, and taking it a few pages at a time costs more than reading the file.
// Freed large blocks are kept (up to a bound) for the next ones, so that a document opened after
// another reuses memory already in place.
#ifndef PLATFORM_BIGMEM_H
#define PLATFORM_BIGMEM_H

#include <cstddef>
#include <new>

namespace plat {

// Raises std::bad_alloc when the memory cannot be had.
void* AllocateBig(size_t bytes);
// bytes must be what AllocateBig was given.
void FreeBig(void* block, size_t bytes) noexcept;

template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateBig(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeBig(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BigAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace plat

#endif

#include "platform/bigmem.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace plat {

namespace {

constexpr size_t kHuge = size_t{2} << 20;
// Below this a block comes from the ordinary heap.
constexpr size_t kMapFrom = size_t{1} << 20;

size_t MappedSize(size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }

// Freed blocks kept for the next large allocation. A document opened after another takes the
// memory its predecessor gave up, already faulted in, instead of having tens of megabytes mapped
// and cleared again: on a virtual machine that costs more than reading the file. The ordinary heap
// keeps freed memory the same way, only not blocks this large. What is kept is bounded.
class Spares {
public:
    // A kept block of at least size bytes (mapped sizes), trimmed to size; null when none fits.
    void* Take(size_t size) {
        const std::lock_guard<std::mutex> lock(mutex_);
        int best = -1;
        for (int i = 0; i < count_; ++i)
            if (kept_[i].size >= size && (best < 0 || kept_[i].size < kept_[best].size)) best = i;
        if (best < 0) return nullptr;
        const Block found = kept_[best];
        kept_[best] = kept_[--count_];
        bytes_ -= found.size;
        // Mapped sizes are whole huge pages, so the part given back starts on one.
        if (found.size > size) munmap(static_cast<char*>(found.start) + size, found.size - size);
        return found.start;
    }

    // False when the block is not kept and should be unmapped.
    bool Keep(void* start, size_t size) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (size > kMaxBytes) return false;
        // The oldest go first to make room.
        while (count_ > 0 && (count_ == kMaxBlocks || bytes_ + size > kMaxBytes)) {
            munmap(kept_[0].start, kept_[0].size);
            bytes_ -= kept_[0].size;
            for (int i = 1; i < count_; ++i) kept_[i - 1] = kept_[i];
            --count_;
        }
        kept_[count_++] = {start, size};
        bytes_ += size;
        return true;
    }

private:
    struct Block {
        void* start;
        size_t size;
    };
    // Enough for the text and the line table of two documents, one being replaced by the other.
    static constexpr int kMaxBlocks = 4;
    static constexpr size_t kMaxBytes = size_t{256} << 20;
    std::mutex mutex_;
    Block kept_[kMaxBlocks] = {};
    int count_ = 0;
    size_t bytes_ = 0;
};

Spares& KeptBlocks() {
    // Never destroyed: lists freed while the program ends still return their blocks here.
    static Spares* const spares = new Spares;
    return *spares;
}

}  // namespace

void* AllocateBig(size_t bytes) {
    if (bytes < kMapFrom) return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHuge) throw std::bad_alloc();
    const size_t size = MappedSize(bytes);
    if (void* kept = KeptBlocks().Take(size)) return kept;
    // Huge pages need a 2 MiB aligned range: map one page more and give back the ends.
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
    if (!KeptBlocks().Keep(block, MappedSize(bytes))) munmap(block, MappedSize(bytes));
}

}  // namespace plat

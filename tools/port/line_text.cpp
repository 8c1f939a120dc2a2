/*
 * Backs TLineText with buffers that grow by moving the kept bytes into a larger block, on which
 * its advance reservation and list copy rest.
 */
#include "tools/port/line_text.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/bigmem.h"

namespace tools::port {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMapFrom = size_t{1} << 20;  // from here on the block is mapped in huge pages

}  // namespace

void TGrowBuffer::Reserve(size_t capacity, size_t used) {
    if (capacity <= capacity_) return;
    // Below 1 MiB the size is taken as asked; from there it rounds up to whole 2 MiB, so 3 MiB
    // asked gives 4 MiB.
    const size_t size = capacity < kMapFrom ? capacity : (capacity + kHugePage - 1) & ~(kHugePage - 1);
    char* data = static_cast<char*>(plat::AllocateBig(size));
    // The new block is filled before the old is freed, so a failed allocation leaves the buffer
    // unchanged.
    if (used > 0) std::memcpy(data, data_, used);
    Free();
    data_ = data;
    capacity_ = size;
}

void TGrowBuffer::Free() {
    plat::FreeBig(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}

void TLineText::Reserve(size_t bytes, size_t lines) {
    try {
        text_.Reserve(bytes, size_);
        // The line ends are sized in bytes, one size_t per line.
        ends_.Reserve(lines * sizeof(size_t), count_ * sizeof(size_t));
    } catch (const std::bad_alloc&) {
        // The text grows as it needs to instead.
    }
}

void TLineText::AppendTo(plat::TStringList& list) const {
    for (int32_t i = 0; i < Count(); ++i) list.Add(std::string(Line(i)));
}

}  // namespace tools::port

/*
 * Where madvise and MADV_HUGEPAGE exist, advises huge pages for the whole 2 MB pages inside the
 * block; elsewhere does nothing.
 */
#include "HugePages.h"

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

void PreferHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    // begin 0x1000 with 5 MB gives 0x200000 to 0x400000: one huge page.
    const std::uintptr_t alignedBegin = (begin + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t alignedEnd = (begin + bytes) & ~(HugePage - 1);
    // A block holding no whole 2 MB page gets no advice.
    if (alignedEnd > alignedBegin) {
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
#endif
}

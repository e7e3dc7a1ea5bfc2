#pragma once
// Large blocks that are read or written at random places (the tile plan,
// 24 million entries at tile size 1) or swept once (the pixel matrices) are
// much faster on huge pages: far fewer page faults and address-translation
// misses. These are hints only; the contents are the same either way.

#include <cstddef>
#include <vector>

// Asks the system to back the whole 2 MB pages inside the block with huge
// pages. Call it before the block is first touched.
void PreferHugePages(void* block, std::size_t bytes);

// Sizes an empty vector to `count` zero entries, on huge pages where the
// system offers them.
template <class T>
void SizeOnHugePages(std::vector<T>& vector, std::size_t count) {
    vector.reserve(count);
    PreferHugePages(vector.data(), count * sizeof(T));
    vector.resize(count);
}

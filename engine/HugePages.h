#pragma once
// Large blocks that are read and written at random places (the tile plan:
// 24 million entries at tile size 1) are much faster on huge pages, which
// spare most address-translation misses. Blocks that are swept in order
// (the pixel matrices) gain little and would only wait for the system to
// gather huge pages, so they do without. A hint only: the contents are the
// same either way.

#include <cstddef>
#include <vector>

// Asks the system to back the whole 2 MB pages inside the block with huge
// pages. Call it before the block is first touched.
void PreferHugePages(void* block, std::size_t bytes);

// Sizes an empty vector to `count` zero entries, on huge pages where the
// system offers them.
template <class T>
void SizeOnHugePages(std::vector<T>& vector, std::size_t count)
{
    vector.reserve(count);
    PreferHugePages(vector.data(), count * sizeof(T));
    vector.resize(count);
}

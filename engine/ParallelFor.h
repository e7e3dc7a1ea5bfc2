#pragma once
// Splits the indices 0 .. count - 1 into consecutive ranges, one per
// thread, and runs body(first, last) on each; returns when all are done.
// For loops whose iterations write disjoint places, so the result does not
// depend on the split.

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

// Below this much work per thread a further thread costs more than it saves.
inline constexpr std::int64_t MinWorkPerThread = 1 << 18;

template <class Body>
void ParallelFor(std::int64_t count, std::int64_t workPerIndex, const Body& body)
{
    const std::int64_t byWork = std::max<std::int64_t>(1, count * workPerIndex / MinWorkPerThread);
    const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t threads = std::max<std::int64_t>(1, std::min({byWork, cores, count}));
    const auto boundary = [&](std::int64_t n) { return count * n / threads; };
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    for (std::int64_t n = 1; n < threads; ++n) {
        workers.emplace_back([&body, first = boundary(n), last = boundary(n + 1)] { body(first, last); });
    }
    body(0, boundary(1));
}

#pragma once

#include <cstddef>

// Counts the heap allocations made on the calling thread, through the test
// binary's replacement of the global operator new.
namespace AllocationCounter
{
std::size_t count() noexcept;
}

// Allocations made on this thread since construction.
class AllocationScope
{
public:
    AllocationScope() noexcept : start (AllocationCounter::count()) {}
    std::size_t allocations() const noexcept { return AllocationCounter::count() - start; }

private:
    std::size_t start;
};

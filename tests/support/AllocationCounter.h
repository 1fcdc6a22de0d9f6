#pragma once

namespace qxtest
{

// Counts the heap allocations (malloc, operator new) the constructing thread makes while the object lives. In the
// sanitizer build it listens through the sanitizer allocator's hook, so operator new stays ASan's own and its
// new/delete mismatch checks keep working; in any other build the test program's own malloc counts. Counters
// may nest; each sees the allocations made since it was made. Use it on the thread that made it.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // False only when the sanitizer refused the hook (it has few slots); the count then stays 0.
    static bool available();

    // Allocations made since construction (or the last reset()).
    long count() const;
    // The largest single malloc or operator new (bytes) since construction (or the last reset()).
    long largest() const;
    void reset();

private:
    long _start = 0;
    long _outerLargest = 0;
};

} // namespace qxtest

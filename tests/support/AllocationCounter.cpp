#include "AllocationCounter.h"

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_HAVE_MALLOC_HOOKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define QX_HAVE_MALLOC_HOOKS 1
#endif

#ifdef QX_HAVE_MALLOC_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace qxtest
{
namespace
{
// Only the thread that made a counter is counted: the GL driver's worker threads allocate as the machine's
// load has them, and the engine's frame work all runs on the main thread.
thread_local int t_activeCounters = 0;
thread_local long t_allocations = 0;
thread_local long t_largest = 0;

#ifdef QX_HAVE_MALLOC_HOOKS
void countMalloc(const volatile void*, std::size_t size)
{
    if (t_activeCounters > 0)
    {
        ++t_allocations;
        if (static_cast<long>(size) > t_largest)
            t_largest = static_cast<long>(size);
    }
}
void ignoreFree(const volatile void*) {}

// The sanitizer keeps only a few hook slots, so the hook goes in once per process.
bool installHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(countMalloc, ignoreFree) != 0;
    return installed;
}
#else
bool installHooks()
{
    return true;
}
#endif
} // namespace

#ifndef QX_HAVE_MALLOC_HOOKS
} // namespace qxtest

// Without the sanitizer allocator the test program puts its own malloc in front of the C library's
// (operator new goes through malloc too) and counts there.
extern "C"
{
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) noexcept
{
    if (qxtest::t_activeCounters > 0)
    {
        ++qxtest::t_allocations;
        if (static_cast<long>(size) > qxtest::t_largest)
            qxtest::t_largest = static_cast<long>(size);
    }
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (qxtest::t_activeCounters > 0)
        ++qxtest::t_allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept
{
    if (qxtest::t_activeCounters > 0)
        ++qxtest::t_allocations;
    return __libc_realloc(pointer, size);
}
}

namespace qxtest
{
#endif

AllocationCounter::AllocationCounter()
{
    installHooks();
    ++t_activeCounters;
    _start = t_allocations;
    _outerLargest = t_largest;
    t_largest = 0;
}

AllocationCounter::~AllocationCounter()
{
    --t_activeCounters;
    // An enclosing counter still sees what this one saw.
    if (_outerLargest > t_largest)
        t_largest = _outerLargest;
}

bool AllocationCounter::available()
{
    return installHooks();
}

long AllocationCounter::count() const
{
    return t_allocations - _start;
}

long AllocationCounter::largest() const
{
    return t_largest;
}

void AllocationCounter::reset()
{
    _start = t_allocations;
    if (t_largest > _outerLargest)
        _outerLargest = t_largest;
    t_largest = 0;
}

} // namespace qxtest

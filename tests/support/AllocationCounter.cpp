#include "AllocationCounter.h"

#include <atomic>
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
std::atomic<int> g_activeCounters{0};
std::atomic<long> g_allocations{0};

#ifdef QX_HAVE_MALLOC_HOOKS
void countMalloc(const volatile void*, std::size_t)
{
    if (g_activeCounters.load(std::memory_order_relaxed) > 0)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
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
    return false;
}
#endif
} // namespace

AllocationCounter::AllocationCounter()
{
    installHooks();
    g_activeCounters.fetch_add(1, std::memory_order_relaxed);
    _start = g_allocations.load(std::memory_order_relaxed);
}

AllocationCounter::~AllocationCounter()
{
    g_activeCounters.fetch_sub(1, std::memory_order_relaxed);
}

bool AllocationCounter::available()
{
    return installHooks();
}

long AllocationCounter::count() const
{
    return g_allocations.load(std::memory_order_relaxed) - _start;
}

void AllocationCounter::reset()
{
    _start = g_allocations.load(std::memory_order_relaxed);
}

} // namespace qxtest

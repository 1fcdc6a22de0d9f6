#pragma once
// Counts the heap allocations a benchmark makes on its own thread inside a CountAllocationsInto scope.
// Include it from the benchmark's one source file only: without the sanitizer allocator it replaces the
// global allocation functions. With it, the allocator's hook is used instead, which also sees malloc from
// C libraries such as the GL driver.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_BENCH_MALLOC_HOOKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define QX_BENCH_MALLOC_HOOKS 1
#endif

#ifdef QX_BENCH_MALLOC_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace qxbench
{

// True when malloc from outside C++ code (the GL driver, say) is counted too, not only operator new.
#ifdef QX_BENCH_MALLOC_HOOKS
constexpr bool kCountsMalloc = true;
#else
constexpr bool kCountsMalloc = false;
#endif

// Where this thread's allocations are added; null while not counting.
inline thread_local std::atomic<long>* t_allocationSink = nullptr;

inline void countAllocation()
{
    if (std::atomic<long>* sink = t_allocationSink)
    {
        sink->fetch_add(1, std::memory_order_relaxed);
    }
}

// Adds this thread's allocations to `sink` while it lives; scopes nest.
class CountAllocationsInto
{
public:
    explicit CountAllocationsInto(std::atomic<long>& sink) : _previous(t_allocationSink)
    {
        t_allocationSink = &sink;
    }
    ~CountAllocationsInto() { t_allocationSink = _previous; }
    CountAllocationsInto(const CountAllocationsInto&) = delete;
    CountAllocationsInto& operator=(const CountAllocationsInto&) = delete;

private:
    std::atomic<long>* _previous;
};

#ifdef QX_BENCH_MALLOC_HOOKS
inline void onMalloc(const volatile void*, std::size_t)
{
    countAllocation();
}
inline void onFree(const volatile void*) {}
inline const int s_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#else
inline void* allocate(std::size_t size)
{
    countAllocation();
    return std::malloc(size == 0 ? 1 : size);
}
#endif

} // namespace qxbench

#ifndef QX_BENCH_MALLOC_HOOKS
// Every plain form is replaced, so that each allocation pairs with the matching release. gcc cannot see
// that the replaced forms pair malloc with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size)
{
    if (void* p = qxbench::allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = qxbench::allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return qxbench::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return qxbench::allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#endif

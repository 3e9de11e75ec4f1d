// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Replaces the program's operator new and delete, and the C library's malloc family, so
// that a test can count the allocations made on one thread while it is marked (JUCE's
// buffers allocate with malloc, not new). Include this header in exactly one source file
// of a test program: the replacements are program-wide. Under AddressSanitizer, which
// owns malloc, only operator new is counted.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
 #define ZARVEX_COUNTS_MALLOC 0
#else
 #define ZARVEX_COUNTS_MALLOC 1
#endif

namespace zarvex::test
{
inline thread_local bool countingThisThread = false;
inline std::atomic<int> allocationsWhileCounting { 0 };

/** Counts the allocations of this thread for its lifetime (from zero). */
struct CountAllocations
{
    CountAllocations() { allocationsWhileCounting = 0; countingThisThread = true; }
    ~CountAllocations() { countingThisThread = false; }
};

inline void noteAllocation() noexcept
{
    if (countingThisThread)
        allocationsWhileCounting.fetch_add (1);
}

inline void* countedAllocate (std::size_t size)
{
    // With malloc counted, operator new is counted there.
    if (! ZARVEX_COUNTS_MALLOC)
        noteAllocation();

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace zarvex::test

#if ZARVEX_COUNTS_MALLOC
// glibc's own allocator under its internal names; free needs no replacement.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    zarvex::test::noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    zarvex::test::noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    zarvex::test::noteAllocation();
    return __libc_realloc (p, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    zarvex::test::noteAllocation();

    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL

    void* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return 12; // ENOMEM

    *result = p;
    return 0;
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    zarvex::test::noteAllocation();
    return __libc_memalign (alignment, size);
}
#endif

// These are the replacements themselves: their new and delete do match, whatever the
// compiler concludes once it has inlined a delete into a caller.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new (std::size_t size) { return zarvex::test::countedAllocate (size); }
void* operator new[] (std::size_t size) { return zarvex::test::countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return zarvex::test::countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return zarvex::test::countedAllocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Replaces the program's operator new and delete so that a test can count the
// allocations made on one thread while it is marked. Include this header in exactly one
// source file of a test program: the replacements are program-wide.

#include <atomic>
#include <cstdlib>
#include <new>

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

inline void* countedAllocate (std::size_t size)
{
    if (countingThisThread)
        allocationsWhileCounting.fetch_add (1);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace zarvex::test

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

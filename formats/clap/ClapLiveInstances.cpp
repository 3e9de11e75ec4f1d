// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapLiveInstances.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvex::clap
{
namespace
{
    static_assert (std::atomic<const Plugin*>::is_always_lock_free, "lookups on the audio thread must not lock");

    /** A fixed row of slots; a slot holds a live plug-in pointer or null. */
    struct Chunk
    {
        std::array<std::atomic<const Plugin*>, 64> slots {}; // live pointers, null where free
        std::atomic<Chunk*> next { nullptr };                 // the next row, once one is needed
    };

    /** The first row serves a usual session without allocating; more rows are added when
        more instances live at once, and are kept (and reused) until the library goes, so
        a lookup never meets a row that is being freed. */
    struct Registry
    {
        std::mutex changes;                        // serialises add and remove
        Chunk first;                               // always there
        std::vector<std::unique_ptr<Chunk>> more;  // rows after the first, in chain order
    };

    Registry& registry() noexcept
    {
        static Registry instances;
        return instances;
    }
} // namespace

void LiveInstances::add (const Plugin* plugin)
{
    if (plugin == nullptr)
        return;

    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.changes);
    Chunk* last = nullptr;

    for (Chunk* chunk = &r.first; chunk != nullptr; chunk = chunk->next.load (std::memory_order_relaxed))
    {
        for (auto& slot : chunk->slots)
        {
            if (slot.load (std::memory_order_relaxed) == nullptr)
            {
                slot.store (plugin, std::memory_order_release);
                return;
            }
        }

        last = chunk;
    }

    // Room in the owner list first, so nothing can throw once the row is visible.
    r.more.reserve (r.more.size() + 1);
    auto chunk = std::make_unique<Chunk>();
    chunk->slots[0].store (plugin, std::memory_order_relaxed);
    last->next.store (chunk.get(), std::memory_order_release);
    r.more.push_back (std::move (chunk));
}

void LiveInstances::remove (const Plugin* plugin) noexcept
{
    if (plugin == nullptr)
        return;

    auto& r = registry();
    const std::lock_guard<std::mutex> lock (r.changes);

    for (Chunk* chunk = &r.first; chunk != nullptr; chunk = chunk->next.load (std::memory_order_relaxed))
    {
        for (auto& slot : chunk->slots)
        {
            if (slot.load (std::memory_order_relaxed) == plugin)
            {
                slot.store (nullptr, std::memory_order_release);
                return;
            }
        }
    }
}

bool LiveInstances::contains (const Plugin* plugin) noexcept
{
    if (plugin == nullptr)
        return false;

    for (const Chunk* chunk = &registry().first; chunk != nullptr; chunk = chunk->next.load (std::memory_order_acquire))
        for (const auto& slot : chunk->slots)
            if (slot.load (std::memory_order_acquire) == plugin)
                return true;

    return false;
}
} // namespace zarvex::clap

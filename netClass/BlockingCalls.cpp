/*
 * Counts note() calls while a watch is on and hands out a copy of the counts; one mutex guards the
 * tally, and the flag in front of it lets callers return without locking when nothing is watched.
 */
#include "netClass/BlockingCalls.h"

#include <atomic>
#include <mutex>

namespace net::blocking {
namespace {

std::atomic<bool> g_on{false};
std::mutex g_lock;
std::thread::id g_watched;
Tally g_tally;
constexpr size_t kNamed = 8;

} // namespace

void watch(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_watched = thread;
    g_tally = Tally{};
    g_on.store(true, std::memory_order_relaxed);
}

void unwatch()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_on.store(false, std::memory_order_relaxed);
}

bool watching()
{
    return g_on.load(std::memory_order_relaxed);
}

void note(const char* what)
{
    if (!g_on.load(std::memory_order_relaxed))
        return;
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_lock);
    // Asked again under the lock, since unwatch() may have run after the first look; a late call
    // then leaves the tally as it stood.
    if (!g_on.load(std::memory_order_relaxed))
        return;
    ++g_tally.total;
    if (self != g_watched)
        return;
    ++g_tally.onWatched;
    if (g_tally.firstOnWatched.size() < kNamed)
        g_tally.firstOnWatched.emplace_back(what);
}

Tally tally()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_tally;
}

} // namespace net::blocking

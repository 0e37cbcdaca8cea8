#pragma once
// A record of the calls that can hold a thread up on a device: socket waits and
// blocking socket I/O, the command client's exchanges, and (through the tests'
// own hook) sleeps. Off unless a test watches a thread; then every such call made
// on that thread is counted and the first few are named, so a test can show that
// its thread (the UI thread) never waited on the sonar while the calls themselves
// ran elsewhere. Costs one relaxed atomic load per call when nothing is watched.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace net::blocking {

// Starts counting calls on `thread` (counts start from zero).
void watch(std::thread::id thread);
void unwatch();
bool watching();

// Called where a thread may wait on a device (or sleep). `what` is a literal.
void note(const char* what);

struct Tally
{
    uint64_t total = 0;        // calls on any thread since watch()
    uint64_t onWatched = 0;    // of those, calls on the watched thread
    std::vector<std::string> firstOnWatched;   // the first few, by name
};
Tally tally();

} // namespace net::blocking

#pragma once
// Turns the drawing engine's slant-range correction on or off on a thread of its
// own: switching re-processes every kept row (about 1.5 s for a full history),
// which must never hold up the UI thread. The views keep the old picture until
// the switch is done; `done` (called on the switcher's thread) tells the owner
// to draw the new one. Requests made meanwhile are merged: the newest wins.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DrawingEngine;

class SlantSwitcher
{
public:
    using Done = std::function<void(bool on)>;
    explicit SlantSwitcher(Done done);
    // Waits for a switch under way.
    ~SlantSwitcher();
    SlantSwitcher(const SlantSwitcher&) = delete;
    SlantSwitcher& operator=(const SlantSwitcher&) = delete;

    // Asks for the engine's correction to be `on`; returns at once.
    void request(DrawingEngine* engine, bool on);
    // Forgets the engine, after waiting for a switch of it under way to end.
    void detach();
    // True while a switch is waiting or under way.
    bool busy() const;

private:
    void run();

    const Done m_done;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    DrawingEngine* m_engine = nullptr;
    bool m_wanted = false;
    bool m_pending = false;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

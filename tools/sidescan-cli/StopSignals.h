#pragma once
// The signals that end a subcommand early, for as long as one of these lives:
// SIGINT, SIGTERM and SIGHUP (a closed terminal or ssh session) ask for a clean
// stop; SIGPIPE is ignored, so a closed output (`record ... | head`) fails the
// write it hits instead of killing the run while data are still being saved.
// The handler only clears a flag and leaves a byte in a pipe; the event loop (or
// the work that polls the flag) does the rest.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True until a stop signal arrives.
    static const std::atomic<bool>& keepGoing();
    // The number of the last stop signal received, 0 for none.
    static int lastSignal();
    // Its name ("SIGTERM"), or "a signal".
    static QString lastSignalName();
    // Calls f on the event loop of `context` after each stop signal.
    void watch(QObject* context, std::function<void()> f);
};

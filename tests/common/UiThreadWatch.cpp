/*
 * Stands in for the C library's two sleep calls, notes sleeps over 10 ms and then does the real
 * sleep. The tally lives in net::blocking, not in the watch object: the constructor names the
 * calling thread as the watched one and the destructor ends the watch. The two query methods each
 * read a fresh tally.
 */
#include "UiThreadWatch.h"

#include "netClass/BlockingCalls.h"

#include <QStringList>

#include <dlfcn.h>
#include <time.h>

namespace {

// Longer than the harness's own 10 ms slices.
bool countedSleep(const struct timespec* t)
{
    return t && (t->tv_sec > 0 || t->tv_nsec > 10'000'000);
}

template <typename F>
F next(const char* name)
{
    // RTLD_NEXT finds the definition that comes after this one in the search order; a plain call
    // by name would land here again and recurse.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// QThread::msleep and std::this_thread::sleep_for reach one of these two.
extern "C" int nanosleep(const struct timespec* req, struct timespec* rem)
{
    using Fn = int (*)(const struct timespec*, struct timespec*);
    static const Fn real = next<Fn>("nanosleep");
    if (countedSleep(req))
        net::blocking::note("sleep");
    return real(req, rem);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem)
{
    using Fn = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
    static const Fn real = next<Fn>("clock_nanosleep");
    // With TIMER_ABSTIME the request is a point in time, not a length, so it cannot be compared
    // with 10 ms.
    if (!(flags & TIMER_ABSTIME) && countedSleep(req))
        net::blocking::note("sleep");
    return real(clock, flags, req, rem);
}

UiThreadWatch::UiThreadWatch()
{
    net::blocking::watch(std::this_thread::get_id());
}

UiThreadWatch::~UiThreadWatch()
{
    net::blocking::unwatch();
}

QString UiThreadWatch::callsOnWatchedThread() const
{
    const net::blocking::Tally t = net::blocking::tally();
    if (t.onWatched == 0)
        return {};
    QStringList names;
    for (const std::string& n : t.firstOnWatched)
        names << QString::fromStdString(n);
    return QStringLiteral("%1 blocking calls on the UI thread, the first: %2").arg(t.onWatched).arg(names.join(", "));
}

quint64 UiThreadWatch::allCalls() const
{
    return net::blocking::tally().total;
}

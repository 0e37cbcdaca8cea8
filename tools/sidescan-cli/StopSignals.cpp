/*
 * Turns stop signals into process-wide state: a flag, a signal number and, on Unix, a pipe that
 * wakes the event loop. The constructor resets that state and installs the handlers, the handler
 * fills it in, and the destructor puts the former handlers back. Because the state belongs to the
 * process and not to the object, only one instance may live at a time.
 */
#include "StopSignals.h"

#include <QTimer>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_keepGoing{true};
volatile std::sig_atomic_t g_signal = 0;
#ifdef Q_OS_UNIX
// -1 marks an end that is not open; watch() then registers nothing and the destructor skips the
// close.
int g_pipe[2] = {-1, -1};
struct sigaction g_old[4] = {};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#else
void (*g_oldInt)(int) = nullptr;
void (*g_oldTerm)(int) = nullptr;
#endif

extern "C" void onStopSignal(int sig)
{
    // The interrupted code may be between a failed call and its reading of errno.
    const int saved = errno;
    g_signal = sig;
    g_keepGoing.store(false);
#ifdef Q_OS_UNIX
    const char b = 1;
    // Only async-signal-safe calls may stand here, and write() is one. When the pipe is full the
    // byte is lost, but those already waiting still wake the reader.
    const ssize_t ignored = ::write(g_pipe[1], &b, 1);
    (void)ignored;
#endif
    errno = saved;
}

} // namespace

StopSignals::StopSignals()
{
    g_keepGoing.store(true);
    g_signal = 0;
#ifdef Q_OS_UNIX
    if (::pipe(g_pipe) == 0) {
        // Non-blocking, so the handler cannot hang on a full pipe and the read loop in watch()
        // ends once the pipe is empty.
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(kSignals[i], kSignals[i] == SIGPIPE ? &ignore : &sa, &g_old[i]);
#else
    g_oldInt = std::signal(SIGINT, onStopSignal);
    g_oldTerm = std::signal(SIGTERM, onStopSignal);
#endif
}

StopSignals::~StopSignals()
{
#ifdef Q_OS_UNIX
    // The old handlers return before the pipe closes, so a late signal cannot write to a closed
    // descriptor.
    for (int i = 0; i < 4; ++i)
        sigaction(kSignals[i], &g_old[i], nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#else
    std::signal(SIGINT, g_oldInt);
    std::signal(SIGTERM, g_oldTerm);
#endif
}

const std::atomic<bool>& StopSignals::keepGoing()
{
    return g_keepGoing;
}

int StopSignals::lastSignal()
{
    return int(g_signal);
}

QString StopSignals::lastSignalName()
{
    switch (int(g_signal)) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
#ifdef SIGHUP
    case SIGHUP: return QStringLiteral("SIGHUP");
#endif
    default: return QStringLiteral("a signal");
    }
}

void StopSignals::watch(QObject* context, std::function<void()> f)
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] < 0)
        return;
    auto* n = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(n, &QSocketNotifier::activated, context, [f] {
        char buf[16];
        // Drains every waiting byte, so signals in quick succession may lead to a single call of
        // f.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        f();
    });
#else
    auto* t = new QTimer(context);
    QObject::connect(t, &QTimer::timeout, context, [f] {
        if (g_signal) {
            g_signal = 0;
            f();
        }
    });
    t->start(100);
#endif
}

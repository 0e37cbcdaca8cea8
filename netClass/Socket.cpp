#include "netClass/Socket.h"
#include "netClass/BlockingCalls.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <winsock2.h>
#  include <ws2tcpip.h>
namespace {
// Winsock needs one WSAStartup per process before the first socket call.
struct WinsockInit {
    WinsockInit() { WSADATA d; WSAStartup(MAKEWORD(2, 2), &d); }
    ~WinsockInit() { WSACleanup(); }
};
void ensureWinsock() { static WinsockInit init; }
int nativeErrno() { return WSAGetLastError(); }
using socklen_type = int;
constexpr int kSendFlags = 0;
} // namespace
#else
#  include <arpa/inet.h>
#  include <cerrno>
#  include <fcntl.h>
#  include <netinet/in.h>
#  include <poll.h>
#  include <sys/socket.h>
#  include <sys/time.h>
#  include <unistd.h>
namespace {
void ensureWinsock() {}
int nativeErrno() { return errno; }
using socklen_type = socklen_t;
constexpr int kSendFlags = MSG_NOSIGNAL;   // a closed peer must not kill the process
} // namespace
#endif

namespace net {

namespace {

sockaddr_in toNative(const SocketAddress& a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = htonl(a.ip);
    return sa;
}

SocketAddress fromNative(const sockaddr_in& sa)
{
    return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

SocketError classify(int native)
{
#ifdef _WIN32
    switch (native) {
    case 0: return SocketError::None;
    case WSAETIMEDOUT: return SocketError::TimedOut;
    case WSAEWOULDBLOCK: return SocketError::WouldBlock;
    case WSAECONNREFUSED: return SocketError::ConnectionRefused;
    case WSAECONNRESET: case WSAECONNABORTED: return SocketError::ConnectionReset;
    case WSAEADDRINUSE: return SocketError::AddressInUse;
    case WSAENOTSOCK: return SocketError::NotOpen;
    case WSAEINTR: return SocketError::Interrupted;
    case WSAEMSGSIZE: return SocketError::MessageTooLong;
    default: return SocketError::Other;
    }
#else
    switch (native) {
    case 0: return SocketError::None;
    case ETIMEDOUT: return SocketError::TimedOut;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN: return SocketError::WouldBlock;
    case ECONNREFUSED: return SocketError::ConnectionRefused;
    case ECONNRESET: case ECONNABORTED: case EPIPE: return SocketError::ConnectionReset;
    case EADDRINUSE: return SocketError::AddressInUse;
    case EBADF: case ENOTSOCK: return SocketError::NotOpen;
    case EINTR: return SocketError::Interrupted;
    case EMSGSIZE: return SocketError::MessageTooLong;
    default: return SocketError::Other;
    }
#endif
}

// Byte count of one call: Winsock takes an int (and long is 32 bits there), so a
// larger buffer is done in several calls instead of overflowing the count.
int ioLength(size_t len)
{
    return static_cast<int>(std::min(len, static_cast<size_t>(INT_MAX)));
}

// Counts a call that can wait on the peer for the tests that watch a thread
// (BlockingCalls.h); a call on a non-blocking socket returns at once and is not one.
template <typename H>
void noteIfBlocking(H handle, const char* what)
{
    if (!blocking::watching())
        return;
#ifndef _WIN32
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags >= 0 && (flags & O_NONBLOCK))
        return;
#else
    (void)handle;
#endif
    blocking::note(what);
}

// Waits for readability (forWrite false) or writability; 1 ready, 0 time-out, -1 error.
template <typename H>
int waitFor(H handle, bool forWrite, int timeoutMs)
{
    if (timeoutMs != 0)
        blocking::note(forWrite ? "socket wait (write)" : "socket wait (read)");
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(handle), &set);
    fd_set errSet;
    FD_ZERO(&errSet);
    FD_SET(static_cast<SOCKET>(handle), &errSet);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errSet,
                  timeoutMs < 0 ? nullptr : &tv);
#else
    pollfd p{handle, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;   // a stray signal is not an error of the socket
        return r;
    }
#endif
}

} // namespace

std::optional<SocketAddress> SocketAddress::parse(std::string_view s, uint16_t port)
{
    uint32_t ip = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return std::nullopt;
        uint32_t v = 0;
        int digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + static_cast<uint32_t>(s[i] - '0');
            if (++digits > 3 || v > 255)
                return std::nullopt;
            ++i;
        }
        ip = (ip << 8) | v;
        ++parts;
        if (parts < 4) {
            if (i >= s.size() || s[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    if (i != s.size())
        return std::nullopt;
    return SocketAddress{ip, port};
}

std::string SocketAddress::ipString() const
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF,
                  (ip >> 8) & 0xFF, ip & 0xFF);
    return buf;
}

std::string SocketAddress::toString() const
{
    return ipString() + ":" + std::to_string(port);
}

Socket::~Socket()
{
    close();
}

Socket::Socket(Socket&& o) noexcept
    : m_handle(o.m_handle), m_type(o.m_type), m_lastError(o.m_lastError), m_lastNative(o.m_lastNative)
{
    o.m_handle = kInvalid;
}

Socket& Socket::operator=(Socket&& o) noexcept
{
    if (this != &o) {
        close();
        m_handle = o.m_handle;
        m_type = o.m_type;
        m_lastError = o.m_lastError;
        m_lastNative = o.m_lastNative;
        o.m_handle = kInvalid;
    }
    return *this;
}

bool Socket::open(Type type)
{
    ensureWinsock();
    close();
    m_type = type;
    const auto h = ::socket(AF_INET, type == Type::Udp ? SOCK_DGRAM : SOCK_STREAM,
                            type == Type::Udp ? IPPROTO_UDP : IPPROTO_TCP);
#ifdef _WIN32
    if (h == INVALID_SOCKET) {
#else
    if (h < 0) {
#endif
        recordError();
        return false;
    }
    m_handle = static_cast<Handle>(h);
#ifndef _WIN32
    ::fcntl(m_handle, F_SETFD, FD_CLOEXEC);
#endif
    m_lastError = SocketError::None;
    m_lastNative = 0;
    return true;
}

void Socket::close()
{
    if (m_handle == kInvalid)
        return;
#ifdef _WIN32
    ::closesocket(static_cast<SOCKET>(m_handle));
#else
    ::close(m_handle);
#endif
    m_handle = kInvalid;
}

bool Socket::isOpen() const
{
    return m_handle != kInvalid;
}

void Socket::recordError()
{
    recordError(nativeErrno());
}

void Socket::recordError(int native)
{
    m_lastNative = native;
    m_lastError = classify(native);
}

std::string Socket::lastErrorString() const
{
    if (m_lastError == SocketError::NotOpen && m_lastNative == 0)
        return "socket is not open";
    return errorString(m_lastNative);
}

std::string Socket::errorString(int nativeError)
{
#ifdef _WIN32
    char buf[256] = {0};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(nativeError), 0, buf, sizeof buf, nullptr);
    // The system's text ends in CR LF; and for some Winsock codes (and under Wine
    // for most) there is no text at all, which must not become an empty message.
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' '))
        buf[--n] = '\0';
    if (n == 0)
        return "socket error " + std::to_string(nativeError);
    return std::string(buf, n);
#else
    return std::strerror(nativeError);
#endif
}

#define OQ_REQUIRE_OPEN(ret)                         \
    do {                                             \
        if (m_handle == kInvalid) {                  \
            m_lastError = SocketError::NotOpen;      \
            m_lastNative = 0;                        \
            return ret;                              \
        }                                            \
    } while (0)

bool Socket::bind(const SocketAddress& local)
{
    OQ_REQUIRE_OPEN(false);
    const sockaddr_in sa = toNative(local);
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        recordError();
        return false;
    }
    return true;
}

bool Socket::connect(const SocketAddress& remote, int timeoutMs)
{
    OQ_REQUIRE_OPEN(false);
    const sockaddr_in sa = toNative(remote);
    if (timeoutMs < 0) {
        blocking::note("socket connect");
        if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            recordError();
            return false;
        }
        return true;
    }
    if (!setNonBlocking(true))
        return false;
    bool ok = false;
    if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
        ok = true;
    } else {
        const int err = nativeErrno();
#ifdef _WIN32
        const bool pending = err == WSAEWOULDBLOCK;
#else
        const bool pending = err == EINPROGRESS;
#endif
        if (!pending) {
            recordError(err);
        } else {
            const int r = waitFor(m_handle, true, timeoutMs);
            if (r == 0) {
                recordError(
#ifdef _WIN32
                    WSAETIMEDOUT
#else
                    ETIMEDOUT
#endif
                );
            } else if (r < 0) {
                recordError();
            } else {
                int soErr = 0;
                socklen_type len = sizeof soErr;
                ::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soErr), &len);
                if (soErr != 0)
                    recordError(soErr);
                else
                    ok = true;
            }
        }
    }
    setNonBlocking(false);
    return ok;
}

bool Socket::listen(int backlog)
{
    OQ_REQUIRE_OPEN(false);
    if (::listen(m_handle, backlog) != 0) {
        recordError();
        return false;
    }
    return true;
}

Socket Socket::accept(SocketAddress* peer, int timeoutMs)
{
    Socket s;
    OQ_REQUIRE_OPEN(s);
    if (timeoutMs >= 0 && !waitReadable(timeoutMs))
        return s;
    sockaddr_in sa{};
    socklen_type len = sizeof sa;
    const auto h = ::accept(m_handle, reinterpret_cast<sockaddr*>(&sa), &len);
#ifdef _WIN32
    if (h == INVALID_SOCKET) {
#else
    if (h < 0) {
#endif
        recordError();
        return s;
    }
    s.m_handle = static_cast<Handle>(h);
    s.m_type = Type::Tcp;
    if (peer)
        *peer = fromNative(sa);
    return s;
}

bool Socket::setNonBlocking(bool on)
{
    OQ_REQUIRE_OPEN(false);
#ifdef _WIN32
    u_long mode = on ? 1 : 0;
    if (::ioctlsocket(static_cast<SOCKET>(m_handle), FIONBIO, &mode) != 0) {
        recordError();
        return false;
    }
#else
    const int flags = ::fcntl(m_handle, F_GETFL, 0);
    if (flags < 0 || ::fcntl(m_handle, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) != 0) {
        recordError();
        return false;
    }
#endif
    return true;
}

namespace {
template <typename H>
bool setTimeoutOption(H handle, int option, int ms)
{
#ifdef _WIN32
    DWORD v = ms < 0 ? 0 : static_cast<DWORD>(ms);
    return ::setsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, option,
                        reinterpret_cast<const char*>(&v), sizeof v) == 0;
#else
    timeval tv{};
    if (ms > 0) {
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
    }
    return ::setsockopt(handle, SOL_SOCKET, option, &tv, sizeof tv) == 0;
#endif
}
} // namespace

bool Socket::setReceiveTimeout(int ms)
{
    OQ_REQUIRE_OPEN(false);
    if (!setTimeoutOption(m_handle, SO_RCVTIMEO, ms)) {
        recordError();
        return false;
    }
    return true;
}

bool Socket::setSendTimeout(int ms)
{
    OQ_REQUIRE_OPEN(false);
    if (!setTimeoutOption(m_handle, SO_SNDTIMEO, ms)) {
        recordError();
        return false;
    }
    return true;
}

bool Socket::setReceiveBufferSize(int bytes)
{
    OQ_REQUIRE_OPEN(false);
    if (::setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes) != 0) {
        recordError();
        return false;
    }
    return true;
}

int Socket::receiveBufferSize() const
{
    if (m_handle == kInvalid)
        return -1;
    int v = 0;
    socklen_type len = sizeof v;
    if (::getsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&v), &len) != 0)
        return -1;
    return v;
}

bool Socket::setBroadcast(bool on)
{
    OQ_REQUIRE_OPEN(false);
    const int v = on ? 1 : 0;
    if (::setsockopt(m_handle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&v), sizeof v) != 0) {
        recordError();
        return false;
    }
    return true;
}

bool Socket::setReuseAddress(bool on)
{
    OQ_REQUIRE_OPEN(false);
    const int v = on ? 1 : 0;
    if (::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&v), sizeof v) != 0) {
        recordError();
        return false;
    }
    return true;
}

long Socket::send(const void* data, size_t len)
{
    OQ_REQUIRE_OPEN(-1);
    noteIfBlocking(m_handle, "socket send");
    const auto n = ::send(m_handle, static_cast<const char*>(data), ioLength(len), kSendFlags);
    if (n < 0) {
        recordError();
        // As for recv: the send time-out of a blocking socket reads as EAGAIN.
        if (m_lastError == SocketError::WouldBlock)
            m_lastError = SocketError::TimedOut;
        return -1;
    }
    return static_cast<long>(n);
}

long Socket::sendAll(const void* data, size_t len)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < len) {
        const long n = send(p + done, len - done);
        if (n < 0) {
            if (m_lastError == SocketError::Interrupted)
                continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

long Socket::recv(void* buf, size_t len)
{
    OQ_REQUIRE_OPEN(-1);
    noteIfBlocking(m_handle, "socket recv");
    const auto n = ::recv(m_handle, static_cast<char*>(buf), ioLength(len), 0);
    if (n < 0) {
        recordError();
        // A receive time-out reads as EAGAIN on POSIX and WSAETIMEDOUT on Windows:
        // report both as TimedOut for a blocking socket with a time-out set.
        if (m_lastError == SocketError::WouldBlock)
            m_lastError = SocketError::TimedOut;
        return -1;
    }
    return static_cast<long>(n);
}

long Socket::sendTo(const void* data, size_t len, const SocketAddress& to)
{
    OQ_REQUIRE_OPEN(-1);
    const sockaddr_in sa = toNative(to);
    const auto n = ::sendto(m_handle, static_cast<const char*>(data), ioLength(len), kSendFlags,
                            reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) {
        recordError();
        return -1;
    }
    return static_cast<long>(n);
}

long Socket::recvFrom(void* buf, size_t len, SocketAddress* from)
{
    OQ_REQUIRE_OPEN(-1);
    sockaddr_in sa{};
    socklen_type slen = sizeof sa;
    noteIfBlocking(m_handle, "socket recvfrom");
    const auto n = ::recvfrom(m_handle, static_cast<char*>(buf), ioLength(len), 0,
                              reinterpret_cast<sockaddr*>(&sa), &slen);
    if (n < 0) {
        recordError();
#ifdef _WIN32
        // A datagram larger than the buffer: Windows fails the call, POSIX truncates.
        // Behave like POSIX so callers see one rule: the first len bytes arrived.
        if (m_lastError == SocketError::MessageTooLong) {
            if (from)
                *from = fromNative(sa);
            return static_cast<long>(ioLength(len));
        }
#endif
        if (m_lastError == SocketError::WouldBlock)
            m_lastError = SocketError::TimedOut;
        return -1;
    }
    if (from)
        *from = fromNative(sa);
    return static_cast<long>(n);
}

bool Socket::waitReadable(int timeoutMs)
{
    OQ_REQUIRE_OPEN(false);
    const int r = waitFor(m_handle, false, timeoutMs);
    if (r < 0) {
        recordError();
        return false;
    }
    if (r == 0) {
        m_lastError = SocketError::TimedOut;
        m_lastNative = 0;
        return false;
    }
    return true;
}

std::optional<SocketAddress> Socket::localAddress() const
{
    if (m_handle == kInvalid)
        return std::nullopt;
    sockaddr_in sa{};
    socklen_type len = sizeof sa;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return std::nullopt;
    return fromNative(sa);
}

} // namespace net

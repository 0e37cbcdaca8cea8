#pragma once
// A small RAII layer over BSD sockets (Winsock 2 on Windows), IPv4 only.
// Every platform difference stays inside Socket.cpp: callers see one API,
// portable error kinds and no native headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// An IPv4 address and port, both in host byte order.
struct SocketAddress
{
    uint32_t ip = 0;     // e.g. 127.0.0.1 == 0x7F000001
    uint16_t port = 0;

    // Parses strictly four dotted decimal numbers 0..255; nullopt otherwise.
    static std::optional<SocketAddress> parse(std::string_view dotted, uint16_t port = 0);
    static SocketAddress any(uint16_t port = 0) { return {0, port}; }
    static SocketAddress loopback(uint16_t port = 0) { return {0x7F000001u, port}; }
    static SocketAddress broadcast(uint16_t port = 0) { return {0xFFFFFFFFu, port}; }

    std::string ipString() const;                 // "a.b.c.d"
    std::string toString() const;                 // "a.b.c.d:port"
    bool operator==(const SocketAddress& o) const { return ip == o.ip && port == o.port; }
    bool operator!=(const SocketAddress& o) const { return !(*this == o); }
};

// What went wrong, independent of the platform's error numbers.
enum class SocketError {
    None,
    TimedOut,           // receive/connect time-out elapsed
    WouldBlock,         // non-blocking call with nothing to do
    ConnectionRefused,
    ConnectionReset,
    AddressInUse,
    NotOpen,            // operation on a closed socket
    Interrupted,
    MessageTooLong,
    Other
};

class Socket
{
public:
    enum class Type { Udp, Tcp };

    Socket() = default;
    explicit Socket(Type type) { open(type); }
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool open(Type type);
    void close();
    bool isOpen() const;
    Type type() const { return m_type; }

    bool bind(const SocketAddress& local);
    // Connects with a time-out (select on a non-blocking connect); the socket is
    // put back into blocking mode afterwards. timeoutMs < 0 waits without limit.
    bool connect(const SocketAddress& remote, int timeoutMs);
    bool listen(int backlog = 4);
    // Waits up to timeoutMs (< 0: forever) for a connection; an invalid Socket on
    // time-out or error.
    Socket accept(SocketAddress* peer = nullptr, int timeoutMs = -1);

    bool setNonBlocking(bool on);
    bool setReceiveTimeout(int ms);       // 0 = no time-out
    bool setSendTimeout(int ms);
    bool setReceiveBufferSize(int bytes);
    int receiveBufferSize() const;        // -1 on error
    bool setBroadcast(bool on);
    bool setReuseAddress(bool on);

    // All return the byte count, or -1 with lastError() set. recv returns 0 when a
    // TCP peer closed the connection.
    long send(const void* data, size_t len);
    long sendAll(const void* data, size_t len);   // loops until all is sent (TCP)
    long recv(void* buf, size_t len);
    long sendTo(const void* data, size_t len, const SocketAddress& to);
    long recvFrom(void* buf, size_t len, SocketAddress* from = nullptr);

    // Waits until the socket can be read (or has an error); false on time-out.
    bool waitReadable(int timeoutMs);

    std::optional<SocketAddress> localAddress() const;

    // Error of the last failed call on this socket.
    SocketError lastError() const { return m_lastError; }
    int lastNativeError() const { return m_lastNative; }
    std::string lastErrorString() const;

    static std::string errorString(int nativeError);

private:
    void recordError();
    void recordError(int native);

#ifdef _WIN32
    using Handle = uintptr_t;   // SOCKET
    static constexpr Handle kInvalid = ~static_cast<uintptr_t>(0);
#else
    using Handle = int;
    static constexpr Handle kInvalid = -1;
#endif
    Handle m_handle = kInvalid;
    Type m_type = Type::Udp;
    SocketError m_lastError = SocketError::None;
    int m_lastNative = 0;
};

} // namespace net

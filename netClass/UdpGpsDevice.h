#pragma once
// Receives GPS sentences as UDP datagrams on a local IPv4 address and port. A
// receive thread hands every datagram on unchanged (several sentences in one
// datagram stay together).
#include "netClass/Socket.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <thread>

class UdpGpsDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr size_t kMaxDatagram = 2048;
    static constexpr int kReceiveTimeoutMs = 200;

    explicit UdpGpsDevice(QObject* parent = nullptr);
    ~UdpGpsDevice() override;

    // Binds to ip:port (port 0 picks a free one) and starts the receive thread.
    bool open(const QString& ip, quint16 port);
    void close();
    bool isOpen() const { return m_socket.isOpen(); }
    // The port actually bound, 0 when closed.
    quint16 localPort() const;

signals:
    void sigclosed();
    void sigGpsDataReceived(QByteArray data);
    // Internal: the receive thread of session `session` stopped on an error.
    void sigReceiveFailed(quint64 session);

private:
    void receiveLoop(quint64 session);
    void onReceiveFailed(quint64 session);
    void stopThread();

    std::atomic<bool> m_running{false};
    std::thread m_thread;
    net::Socket m_socket;
    quint64 m_session = 0;   // bumped on every open, so a late failure report of an
                             // earlier socket does not close a newer one
};

#pragma once
// A TCP peer on 127.0.0.1 that answers every chunk it receives with fixed bytes
// (or nothing), for replies the simulator does not produce on purpose. A greeting
// (if given) is sent unasked as soon as a client connects.

#include "netClass/Socket.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <mutex>
#include <thread>

class ScriptedPeer
{
public:
    explicit ScriptedPeer(QByteArray reply, QByteArray greeting = {});
    ~ScriptedPeer();

    quint16 port() const { return m_port; }
    // Chunks received so far, one per receive call.
    QList<QByteArray> received() const;
    // The greeting has gone out whole (on loopback it is then at the client's end).
    bool greetingSent() const { return m_greetingSent; }

private:
    void loop();

    const QByteArray m_reply;
    const QByteArray m_greeting;
    net::Socket m_listener;
    quint16 m_port = 0;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_greetingSent{false};
    mutable std::mutex m_lock;
    QList<QByteArray> m_received;
    std::thread m_thread;
};

/*
 * Serves one client at a time from a background thread, which alternates between waiting for a
 * connection and answering what arrives on it. Both waits are short, so the thread keeps returning
 * to the running flag that the destructor clears before joining.
 */
#include "ScriptedPeer.h"

ScriptedPeer::ScriptedPeer(QByteArray reply, QByteArray greeting)
    : m_reply(std::move(reply)), m_greeting(std::move(greeting)), m_listener(net::Socket::Type::Tcp)
{
    m_listener.setReuseAddress(true);
    // Port 0 lets the system choose a free port, so the real number can be read only after
    // binding.
    m_listener.bind(net::SocketAddress::loopback(0));
    m_listener.listen(1);
    const auto local = m_listener.localAddress();
    m_port = local ? local->port : 0;
    m_thread = std::thread([this] { loop(); });
}

ScriptedPeer::~ScriptedPeer()
{
    m_running = false;
    m_thread.join();
}

QList<QByteArray> ScriptedPeer::received() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

void ScriptedPeer::loop()
{
    net::Socket client;
    char buf[4096];
    while (m_running) {
        if (!client.isOpen()) {
            client = m_listener.accept(nullptr, 20);
            if (client.isOpen()) {
                client.setReceiveTimeout(20);
                if (!m_greeting.isEmpty()
                    && client.sendAll(m_greeting.constData(), static_cast<size_t>(m_greeting.size())) == m_greeting.size())
                    m_greetingSent = true;
            }
            continue;
        }
        const long n = client.recv(buf, sizeof buf);
        if (n == 0) {
            client.close();
            continue;
        }
        if (n < 0)
            continue;
        {
            // Stored before the reply goes out, so a client holding the reply finds its chunk in
            // received(). The lock is released before sending.
            std::lock_guard<std::mutex> lock(m_lock);
            m_received << QByteArray(buf, static_cast<qsizetype>(n));
        }
        if (!m_reply.isEmpty())
            client.sendAll(m_reply.constData(), static_cast<size_t>(m_reply.size()));
    }
}

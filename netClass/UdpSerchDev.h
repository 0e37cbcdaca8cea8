#pragma once
// Discovery sockets: sends the "OQSearching" probe (broadcast or to one address)
// through one UDP socket per local IPv4 address and, on its own worker thread,
// receives the sonars' answers and passes each accepted one on.

#include "netClass/Socket.h"
#include "processClass/WhileThread.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

class UdpSerchDev : public QObject, public WhileThread
{
    Q_OBJECT
public:
    static constexpr quint16 kProbePort = 9001;
    static constexpr int kAnswerBufferSize = 1024;
    static constexpr int kReceiveBufferBytes = 0xA00000;
    static constexpr int kReceiveTimeoutMs = 50;

    explicit UdpSerchDev(QObject* parent = nullptr);
    ~UdpSerchDev() override;

    // Replaces the interface sockets with one per address (bound to it, port 0).
    void setInterfaces(const QStringList& addresses);
    // Sends the probe to `address` (unicast) or to 255.255.255.255.
    void probe(bool unicast, const QString& address);

    // Port the probe goes to (9001); tests point it at a simulator.
    void setProbePort(quint16 port);
    quint16 probePort() const { return m_probePort.load(); }
    int interfaceCount() const;
    // Probes sent since construction (one per socket a probe went out on).
    int probesSent() const { return m_probesSent.load(); }

    // The 12-byte probe: "OQSearching" and a NUL.
    static QByteArray probeDatagram();
    // Byte 0 is 0xA0, or bytes 0-2 are 00 4F 51 (the device family prefix).
    static bool isAcceptedAnswer(const uint8_t* data, size_t len);

signals:
    void sigDeviceData(QByteArray inDevMsg, QString inDevIp, QString inHostIp);

protected:
    void run() override;

private:
    struct InterfaceSocket {
        net::Socket socket;
        QString address;
    };
    static bool configure(net::Socket& s);
    void closeInterfaces();

    net::Socket m_fallback;
    std::vector<InterfaceSocket> m_interfaces;
    mutable std::mutex m_socketLock;
    std::atomic<quint16> m_probePort{kProbePort};
    std::atomic<int> m_probesSent{0};
};

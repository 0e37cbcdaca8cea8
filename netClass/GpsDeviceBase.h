/*
 * Puts the serial and UDP receivers behind one QObject whose properties a UI can bind to. Settings
 * are only stored when written and are read by fopen; received bytes then pass through
 * fparseGpsData and leave as fixes. Choose the protocol before each fopen, since a close sets it
 * back to None.
 */
#pragma once
// The GPS receiver front end: the UI picks a transport and its settings, calls
// fopen/fclose, and receives every parsed fix through siggpsData.
#include "netClass/GpsData.h"
#include "netClass/SerialPortGpsDevice.h"
#include "netClass/TcpGpsDevice.h"
#include "netClass/UdpGpsDevice.h"

#include <QObject>
#include <QVariantList>

class GpsDeviceBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString serialPortName READ serialPortName WRITE setSerialPortName NOTIFY serialPortNameChanged)
    Q_PROPERTY(int baudRate READ baudRate WRITE setBaudRate NOTIFY baudRateChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QVariantList serialPortNameModel READ serialPortNameModel NOTIFY serialPortNameModelChanged)
    Q_PROPERTY(QVariantList localIpModel READ localIpModel NOTIFY localIpModelChanged)
    Q_PROPERTY(Protocol protocol READ protocol WRITE setProtocol NOTIFY protocolChanged)
    Q_PROPERTY(bool isOpened READ isOpened WRITE setIsOpened NOTIFY isOpenedChanged)

public:
    // None stands for "no choice made" in protocol and for "nothing opened" in m_openedProtocol.
    enum Protocol { None = 0, Serial = 1, Tcp = 2, Udp = 3 };
    Q_ENUM(Protocol)

    explicit GpsDeviceBase(QObject* parent = nullptr);
    ~GpsDeviceBase() override;

    QString serialPortName() const { return m_serialPortName; }
    void setSerialPortName(const QString& name);
    int baudRate() const { return m_baudRate; }
    void setBaudRate(int rate);
    QString ip() const { return m_ip; }
    void setIp(const QString& ip);
    int port() const { return m_port; }
    void setPort(int port);
    QVariantList serialPortNameModel() const { return m_serialPortNameModel; }
    QVariantList localIpModel() const { return m_localIpModel; }
    Protocol protocol() const { return m_protocol; }
    void setProtocol(Protocol protocol);
    bool isOpened() const { return m_isOpened; }
    void setIsOpened(bool opened);

    // The UDP port actually bound while open over UDP (useful with port 0), else 0.
    quint16 udpLocalPort() const { return m_udp.localPort(); }

public slots:
    // When a serial or UDP open fails this returns false, and a transport that was open before has
    // been released by then.
    bool fopen();
    void fclose();
    void frefresh();
    // Each call must carry whole sentences, because no partial line is kept for the next one.
    void fparseGpsData(QByteArray ingpsData);

signals:
    // Emitted once for each parsed sentence, so a datagram with two valid RMC lines emits twice.
    void siggpsData(GpsData ingpsData);

    void serialPortNameChanged();
    void baudRateChanged();
    void ipChanged();
    void portChanged();
    void serialPortNameModelChanged();
    void localIpModelChanged();
    void protocolChanged();
    void isOpenedChanged();

private:
    // Closes the receiver only; the flag and both protocol members are left to the caller.
    void closeTransport(Protocol which);

    QString m_serialPortName;
    int m_baudRate = 9600;
    QString m_ip;
    int m_port = 0;
    QVariantList m_serialPortNameModel;
    QVariantList m_localIpModel;
    Protocol m_protocol = None;
    bool m_isOpened = false;
    // The transport fopen actually opened; fclose closes this one even when the
    // UI changed `protocol` in the meantime.
    Protocol m_openedProtocol = None;

    SerialPortGpsDevice m_serial;
    TcpGpsDevice m_tcp;
    UdpGpsDevice m_udp;
};

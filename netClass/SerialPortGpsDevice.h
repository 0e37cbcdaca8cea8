#pragma once
// Reads NMEA text from a serial port (read-only, 8N1, no flow control) and hands
// out one trimmed, non-empty line per line feed.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>

class SerialPortGpsDevice : public QObject
{
    Q_OBJECT
public:
    // Input that carries no line feed for this long is not NMEA; it is thrown
    // away so a misconfigured device cannot make the buffer grow without limit.
    static constexpr int kMaxLineBytes = 4096;

    explicit SerialPortGpsDevice(QObject* parent = nullptr);
    ~SerialPortGpsDevice() override;

    bool open(const QString& portName, int baudRate);
    void close();
    bool isOpen() const { return m_open; }

signals:
    void sigclosed();
    void sigGpsDataReceived(QByteArray data);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    bool m_open = false;
    QSerialPort m_port;
    QByteArray m_lineBuffer;
    bool m_skipToLineFeed = false;   // after discarding an over-long line
};

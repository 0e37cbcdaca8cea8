/*
 * Turns the byte stream of a serial port into text lines for the front end. Each batch of arriving
 * bytes joins a buffer, complete lines go out as signals, and an unfinished tail waits for the
 * next batch. A separate open flag, set only after a successful open, tells a running port from
 * one still being opened, and decides whether a fatal error is announced.
 */
#include "netClass/SerialPortGpsDevice.h"

#include "netClass/GpsLogging.h"

#include <QMetaEnum>

SerialPortGpsDevice::SerialPortGpsDevice(QObject* parent)
    : QObject(parent)
    , m_port(this)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortGpsDevice::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortGpsDevice::onError);
}

SerialPortGpsDevice::~SerialPortGpsDevice()
{
    // Closing from the destructor must not reach the front end through sigclosed.
    m_port.disconnect(this);
    if (m_port.isOpen())
        m_port.close();
}

bool SerialPortGpsDevice::open(const QString& portName, int baudRate)
{
    if (m_port.isOpen()) {
        m_port.close();
    }
    // Must be false before the port is opened: onError can run during the attempt, and then sees
    // no running port and emits no sigclosed.
    m_open = false;
    // A partial line left from the earlier session must not be joined to the first bytes of the
    // new one.
    m_lineBuffer.clear();
    m_skipToLineFeed = false;

    m_port.setPortName(portName);
    m_port.setBaudRate(baudRate, QSerialPort::AllDirections);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    if (!m_port.open(QIODevice::ReadOnly)) {
        qCCritical(lcGps).noquote() << QStringLiteral("打开串口失败: %1").arg(m_port.errorString());
        return false;
    }
    qCDebug(lcGps).noquote() << "串口打开成功:" << portName << baudRate;
    m_open = true;
    return true;
}

void SerialPortGpsDevice::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_open = false;
    m_lineBuffer.clear();
    m_skipToLineFeed = false;
}

void SerialPortGpsDevice::onReadyRead()
{
    m_lineBuffer.append(m_port.readAll());

    qsizetype lf;
    qsizetype start = 0;
    if (m_skipToLineFeed) {
        // The rest of an over-long line: it is no sentence, drop it up to its end.
        lf = m_lineBuffer.indexOf('\n');
        if (lf < 0) {
            m_lineBuffer.clear();
            return;
        }
        start = lf + 1;
        m_skipToLineFeed = false;
    }
    // With "A\r\n\r\nB" buffered, A is emitted, the blank line is skipped, start ends at 5 and B
    // stays for the next read.
    while ((lf = m_lineBuffer.indexOf('\n', start)) >= 0) {
        const QByteArray line = m_lineBuffer.mid(start, lf - start).trimmed();
        start = lf + 1;
        if (!line.isEmpty())
            emit sigGpsDataReceived(line);
        // A slot may have closed the port (and cleared the buffer) meanwhile.
        if (!m_open)
            return;
    }
    m_lineBuffer.remove(0, start);

    // Only the unfinished tail is measured, since complete lines are already removed: 4096 bytes
    // are kept, 4097 are dropped.
    if (m_lineBuffer.size() > kMaxLineBytes) {
        qCWarning(lcGps).noquote() << "串口数据超过" << kMaxLineBytes << "字节仍无换行，丢弃缓冲";
        m_lineBuffer.clear();
        m_skipToLineFeed = true;
    }
}

void SerialPortGpsDevice::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    // valueToKey returns null for a value the enum does not name.
    const char* name = QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error);
    qCWarning(lcGps).noquote() << "串口错误:" << (name ? name : "?") << m_port.errorString();

    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        qCWarning(lcGps).noquote() << "致命串口错误，关闭串口";
        if (m_port.isOpen())
            m_port.close();
        // An error while opening is already reported by open()'s return value;
        // only a port that was running closes the front end.
        if (m_open) {
            // Cleared before the signal, so a slot that asks isOpen() already gets false.
            m_open = false;
            m_lineBuffer.clear();
            emit sigclosed();
        }
        break;
    // Other errors are only logged and the port stays open.
    default:
        break;
    }
}

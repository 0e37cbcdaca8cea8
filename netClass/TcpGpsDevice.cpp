/*
 * Passes the parent to QObject and sets up nothing else.
 */
#include "netClass/TcpGpsDevice.h"

TcpGpsDevice::TcpGpsDevice(QObject* parent)
    : QObject(parent)
{
}

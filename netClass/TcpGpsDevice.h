#pragma once
// Placeholder transport so that every protocol value has an object; the UI offers
// only serial and UDP receivers, so nothing is read over TCP.
#include <QObject>

class TcpGpsDevice : public QObject
{
    Q_OBJECT
public:
    explicit TcpGpsDevice(QObject* parent = nullptr);
};

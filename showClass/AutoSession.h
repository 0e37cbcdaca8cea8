#pragma once
// Unattended start-up for demonstrations and screenshots: connects to a sonar at a
// given address and optionally starts it, by driving the same controls an
// operator would use (connect button, address field, connect, start).

#include <QObject>
#include <QPointer>
#include <QString>

class InformationCenter;

class AutoSession : public QObject
{
    Q_OBJECT
public:
    // root: the main window document; address: dotted IPv4 text of the sonar.
    AutoSession(QObject* root, InformationCenter* info, const QString& address, bool startSonar,
                QObject* parent = nullptr);

    // Checks the address and begins; false (with a log line) for an unusable address.
    bool begin();

private:
    void openPanel();
    void connectToAddress();
    void onConnected();
    bool press(const char* objectName, bool checkedAfter = false);

    QPointer<QObject> m_root;
    QPointer<InformationCenter> m_info;
    QString m_address;
    bool m_start;
    bool m_done = false;
};

/*
 * Drives the user interface through a timed chain: open the connect panel, fill in the address and
 * press connect, then wait for the connection signal before optionally pressing start. Controls
 * are looked up by object name at each step, and a missing connect button ends the chain with a
 * warning. A done flag makes the connected step run once.
 */
#include "showClass/AutoSession.h"

#include "netClass/Socket.h"
#include "showClass/InformationCenter.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAuto, "oq.autosession")

AutoSession::AutoSession(QObject* root, InformationCenter* info, const QString& address, bool startSonar,
                         QObject* parent)
    : QObject(parent), m_root(root), m_info(info), m_address(address.trimmed()), m_start(startSonar)
{
}

bool AutoSession::begin()
{
    if (!net::SocketAddress::parse(m_address.toStdString())) {
        qCWarning(lcAuto) << "自动连接：地址无效" << m_address;
        return false;
    }
    if (!m_root || !m_info) {
        qCWarning(lcAuto) << "自动连接：界面未就绪";
        return false;
    }
    // Subscribed before any button is pressed, so a quick connection is not missed.
    connect(m_info, &InformationCenter::isConnectedDevChanged, this, [this] {
        if (m_info && m_info->isConnectedDev())
            onConnected();
    });
    // The zero delay lets begin() return first; the chain needs a running event loop.
    QTimer::singleShot(0, this, &AutoSession::openPanel);
    return true;
}

bool AutoSession::press(const char* objectName, bool checkedAfter)
{
    QObject* button = m_root ? m_root->findChild<QObject*>(QLatin1String(objectName)) : nullptr;
    if (!button) {
        qCWarning(lcAuto) << "自动连接：找不到控件" << objectName;
        return false;
    }
    // A checkable button toggles before it reports the click, as under the mouse.
    if (checkedAfter)
        button->setProperty("checked", true);
    // Emits the button's signal by name, so its handlers run without a mouse event.
    return QMetaObject::invokeMethod(button, "clicked");
}

void AutoSession::openPanel()
{
    qCInfo(lcAuto) << "自动连接：" << m_address;
    if (press("connectButton"))
        QTimer::singleShot(300, this, &AutoSession::connectToAddress);
}

void AutoSession::connectToAddress()
{
    // The connection may already have come up during the 300 ms wait.
    if (m_done)
        return;
    if (QObject* field = m_root ? m_root->findChild<QObject*>(QStringLiteral("ipField")) : nullptr)
        field->setProperty("text", m_address);
    press("connectSonarButton");
}

void AutoSession::onConnected()
{
    if (m_done)
        return;
    // Set before anything else so that a later reconnect does not press start again.
    m_done = true;
    // The search's "no network" notice means nothing to an unattended run.
    if (QObject* warn = m_root ? m_root->findChild<QObject*>(QStringLiteral("c_warnMsgDialog")) : nullptr)
        QMetaObject::invokeMethod(warn, "close");
    if (m_start)
        QTimer::singleShot(100, this, [this] { press("startButton", true); });
}

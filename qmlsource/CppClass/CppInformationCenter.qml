import QtQuick
import InformationCenter.module 1.0
import "../PublicFunction.js" as PF

InformationCenter {
    id: center
    onConnectedDevNameChanged: cCppDevInfo.deviceName = center.connectedDevName
    onSigTipsCMD: function(inMsg) {
        cMainWindowFooter.f_addTipsText(inMsg);
    }
    onSigTipsDialog: function(inTitle, inMsg) {
        c_warnMsgDialog.title = inTitle;
        c_warnMsgDialog.m_text = inMsg;
        c_warnMsgDialog.open();
    }
    onSigTryConnectFailed: function(inMsg) {
        c_connectToSonar.f_tryConnectFailed(inMsg);
    }
    onConnectStatusChanged: {
        if (center.f_connnectStatusIsConnected(center.m_connectStatus)) {
            c_connectToSonar.visible = false;
            cMainWindowFooter.m_sonarStatusText = Qt.binding(function() { return qsTr("已连接"); });
            center.sigTipsCMD(qsTr("已连接：") + PF.fBytesToText(center.connectedDevName));
        } else if (center.f_connectStatusIsTryConnect(center.m_connectStatus)) {
            cMainWindowFooter.m_sonarStatusText = Qt.binding(function() { return qsTr("连接中"); });
            center.sigTipsCMD(qsTr("连接中"));
        } else {
            cMainWindowFooter.m_sonarStatusText = Qt.binding(function() { return qsTr("未连接"); });
            center.sigTipsCMD(qsTr("点击连接声纳"));
        }
    }
}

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
    // The footer's sonar text follows the status by itself (MainWindowFooter).
    onConnectStatusChanged: {
        if (center.f_connnectStatusIsConnected(center.m_connectStatus)) {
            c_connectToSonar.visible = false;
            center.sigTipsCMD(qsTr("已连接：") + PF.fBytesToText(center.connectedDevName));
        } else if (center.f_connectStatusIsTryConnect(center.m_connectStatus)) {
            center.sigTipsCMD(qsTr("连接中"));
        } else if (center.reconnectAttempt === 0) {
            center.sigTipsCMD(qsTr("点击连接声纳"));
        }
    }
    // Points kept in a journal: read them into the list (appended) or leave them.
    onSigOfferPois: function(inPath, inCount, inAfterCrash) {
        var path = inPath;
        var url = "file://" + (path.charAt(0) === "/" ? "" : "/") + path;
        cMyMessageDialog.fOKFun = function() { cPOIImageProvider.fReadPoiToBinaryFile(url, false); };
        cMyMessageDialog.fOpen(qsTr("提示"),
                               (inAfterCrash ? qsTr("上次运行未正常结束，找到 %1 个POI：%2。是否读取？")
                                             : qsTr("录制文件旁有 %1 个POI：%2。是否读取？")).arg(inCount).arg(path),
                               qsTr("不读取"), qsTr("读取"));
    }
}

import QtQuick
import CmdDialog.module 1.0

CmdDialog {
    // Every close of the link, whoever caused it (the operator, a mute device, a
    // dropped link), ends the connected state; a failed attempt leaves the search be.
    onSigConnectStatus: function(inIsConnected) {
        if (!inIsConnected && c_cppInformationCenter.f_connnectStatusIsConnected(c_cppInformationCenter.m_connectStatus))
            c_cppInformationCenter.f_setConnectStatusNone();
        c_cppInformationCenter.isConnectedDev = inIsConnected;
    }
    onSigSonarIp: function(inSonarIp) {
        c_cppInformationCenter.sonarIp = inSonarIp;
    }
    onSigShowTipsInDialog: function(inMsg, inTitle) {
        cMyMessageDialog.fOpen(inTitle, inMsg);
    }
    onSigSendCmdTip: function(inSendInfo) {
        cMainWindowFooter.f_addTipsText(inSendInfo);
    }
}

import QtQuick
import CmdDialog.module 1.0

CmdDialog {
    onSigConnectStatus: function(inIsConnected) {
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

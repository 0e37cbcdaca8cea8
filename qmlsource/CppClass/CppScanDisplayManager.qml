import QtQuick
import ScanDisplayManager.module 1.0

ScanDisplayManager {
    onSigDialogText: function(inTitle, inMsg) {
        cMyMessageDialog.fOpen(inTitle, inMsg);
    }
}

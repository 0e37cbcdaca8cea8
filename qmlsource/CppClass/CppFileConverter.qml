import QtQuick
import FileConverter.module 1.0

// The DB-to-XTF converter. The result (the file written, or why it was refused
// or failed) is shown to the operator; the progress is followed by the button.
FileConverter {
    onSigmessageDialog: function(inmsg, intitle) {
        cMyMessageDialog.fNotice(intitle, inmsg);
    }
    onSigconversionDone: function(outPath) {
        cMainWindowFooter.f_addTipsText(qsTr("已转换为XTF：") + outPath);
        cMyMessageDialog.fNotice(qsTr("提示"), qsTr("已转换为XTF：") + "\n" + outPath);
    }
}

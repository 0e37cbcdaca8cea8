import QtQuick
import FileConverter.module 1.0

// The DB-to-XTF converter. A refused or failed conversion is shown to the
// operator; the progress is followed by the conversion button.
FileConverter {
    onSigmessageDialog: function(inmsg, intitle) {
        cMyMessageDialog.fOpen(intitle, inmsg);
    }
}

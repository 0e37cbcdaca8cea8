import QtQuick
import GeoTiffExporter.module 1.0

// The GeoTIFF export of a recording. The result (counts or the reason it failed)
// is shown to the operator; the progress is followed by the export button.
GeoTiffExporter {
    onSigexportFinished: function(ok, inmsg) {
        cMyMessageDialog.fOpen(qsTr("提示"), inmsg);
    }
}

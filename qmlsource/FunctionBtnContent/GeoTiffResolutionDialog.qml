import QtQuick
import QtQuick.Controls
import "../MyStyle"

// The GeoTIFF export's resolution: the recording's line is measured first (its
// positions read off the UI thread), then the operator picks the metres per
// pixel and sees the size in pixels it gives. A size the export refuses keeps
// the OK button disabled, with the hint to choose a coarser resolution.
// fOpen(file, okFun): okFun(resolution) is called when the operator accepts.
Popup {
    id: dialog
    objectName: "geoTiffResolutionDialog"
    property var m_exporter: null
    property var fOKFun: null
    property bool m_measured: false
    property string m_error: ""
    property real m_default: 0
    readonly property real m_resolution: {
        var v = Number(resolutionField.text.replace(",", "."));
        return resolutionField.text.trim() !== "" && isFinite(v) && v > 0 ? v : 0;
    }
    readonly property var m_size: m_measured && m_resolution > 0 && m_exporter
                                  ? m_exporter.fsizeAt(m_resolution) : null
    readonly property bool m_fits: !!m_size && m_size.fits

    width: 380
    height: 230
    anchors.centerIn: Overlay.overlay
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    function fOpen(file, okFun) {
        fOKFun = okFun;
        m_measured = false;
        m_error = "";
        resolutionField.text = "";
        open();
        m_exporter.fmeasure(file);
    }
    // The recording's own resolution, or the finest of 1, 2, 5 x 10^n that fits.
    function fProposal(defaultResolution) {
        // A float in the recording (0.05000000074505806): shown as the operator would type it.
        var r = Number((defaultResolution > 0 ? defaultResolution : 0.05).toPrecision(6));
        if (m_exporter.fsizeAt(r).fits)
            return r;
        var steps = [1, 2, 5];
        for (var e = -3; e <= 4; ++e) {
            for (var i = 0; i < steps.length; ++i) {
                var c = steps[i] * Math.pow(10, e);
                if (c > r && m_exporter.fsizeAt(c).fits)
                    return Number(c.toPrecision(3));
            }
        }
        return r;
    }
    onClosed: fOKFun = null

    Connections {
        target: dialog.m_exporter
        function onSigmeasured(ok, defaultResolution, msg) {
            if (!dialog.visible)
                return;
            if (!ok) {
                dialog.m_error = msg;
                return;
            }
            dialog.m_default = defaultResolution;
            dialog.m_measured = true;
            resolutionField.text = String(dialog.fProposal(defaultResolution));
        }
    }

    readonly property bool m_night: typeof c_cppInformationCenter !== "undefined" && !!c_cppInformationCenter.nightMode
    background: Rectangle { color: dialog.m_night ? "#2a323c" : "white"; border.color: "grey" }

    contentItem: Column {
        spacing: 10
        Rectangle {
            width: dialog.width
            height: 40
            color: dialog.m_night ? "#1c232c" : "#f0f0f0"
            border.color: "#cccccc"
            Text {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("GeoTIFF分辨率")
                font.pixelSize: 16
                color: dialog.m_night ? "#c0c6cc" : "#333333"
            }
        }
        Row {
            x: 10
            height: 36
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("分辨率（米/像素）")
                font.pixelSize: 16
                color: dialog.m_night ? "#c0c6cc" : "#333333"
            }
            MyTextInputStyle {
                id: resolutionField
                objectName: "geoTiffResolutionField"
                width: 120
                height: 36
                enabled: dialog.m_measured
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: ""
            }
        }
        Text {
            id: sizeText
            objectName: "geoTiffSizeText"
            x: 10
            width: dialog.width - 20
            height: 48
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: dialog.m_error !== "" || (dialog.m_size && !dialog.m_fits) ? "#c0392b"
                                                                             : (dialog.m_night ? "#c0c6cc" : "#333333")
            text: {
                if (dialog.m_error !== "")
                    return dialog.m_error;
                if (!dialog.m_measured)
                    return qsTr("正在读取记录的位置…");
                if (!dialog.m_size)
                    return qsTr("请输入大于0的分辨率");
                var s = qsTr("图像 %1 × %2 像素（%3 百万像素）")
                        .arg(Math.round(dialog.m_size.width))
                        .arg(Math.round(dialog.m_size.height))
                        .arg(dialog.m_size.megapixels.toFixed(1));
                if (!dialog.m_fits)
                    s += "\n" + qsTr("超过 %1 百万像素，请选择更粗的分辨率").arg(Math.round(dialog.m_exporter.maxPixels / 1e6));
                return s;
            }
        }
        Row {
            x: dialog.width - width - 10
            height: 32
            spacing: 10
            OnlyTextBtnStyle {
                objectName: "geoTiffResolutionOk"
                height: 32
                width: 64
                text: qsTr("确定")
                m_fontSize: 18
                enabled: dialog.m_fits
                onClicked: {
                    var f = dialog.fOKFun;
                    var r = dialog.m_resolution;
                    dialog.close();
                    if (f)
                        f(r);
                }
            }
            OnlyTextBtnStyle {
                objectName: "geoTiffResolutionCancel"
                height: 32
                width: 64
                text: qsTr("取消")
                m_fontSize: 18
                onClicked: dialog.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.settings
import "PublicFunction.js" as PF

// Size of the POI detail window and the waterfall distance a thumbnail shows,
// kept in the "poi" group of the ini file.
Popup {
    id: popup
    modal: true
    focus: true
    width: 352
    height: Math.max(368, implicitHeight)
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property var m: cCppScanDisplayManager
    readonly property alias widthField: widthInput
    readonly property alias heightField: heightInput
    readonly property alias distanceField: distanceInput
    readonly property alias groupDistanceField: groupDistanceInput

    Settings {
        id: poiSettings
        objectName: "poiSettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "poi"
        property real viewWidth: settingsSchema.defaultValue("poi/viewWidth")
        property real viewHeight: settingsSchema.defaultValue("poi/viewHeight")
        property real viewDistance: settingsSchema.defaultValue("poi/viewDistance")
        property real groupDistance: settingsSchema.defaultValue("poi/groupDistance")
    }

    Component.onCompleted: {
        if (poiSettings.viewWidth > 0) m.showPoiViewWidth = poiSettings.viewWidth;
        if (poiSettings.viewHeight > 0) m.showPoiViewHeight = poiSettings.viewHeight;
        if (poiSettings.viewDistance > 0) m.showPoiDistanceInView = poiSettings.viewDistance;
        if (poiSettings.groupDistance > 0) cPOIImageProvider.groupDistance = poiSettings.groupDistance;
    }
    Component.onDestruction: {
        if (!m)
            return;
        poiSettings.viewWidth = m.showPoiViewWidth;
        poiSettings.viewHeight = m.showPoiViewHeight;
        poiSettings.viewDistance = m.showPoiDistanceInView;
        poiSettings.groupDistance = cPOIImageProvider.groupDistance;
    }

    function fNum(v) {
        return c_cppInformationCenter.fToFixedRemoveInvalidZeroAndDot(v, 3);
    }
    // An empty or unreadable field sets nothing.
    function fRead(field) {
        var v = Number(field.text);
        return field.text !== "" && isFinite(v) && v >= 0 ? v : NaN;
    }

    background: Rectangle {
        color: "#2b2b2b"
        radius: 8
    }

    component RowLabel: Label {
        color: "white"
        font.pixelSize: 16
        Layout.preferredWidth: 100
    }
    component NumberField: TextField {
        Layout.fillWidth: true
        validator: RegularExpressionValidator { regularExpression: /^[0-9]*(\.[0-9]{0,3})?$/ }
        inputMethodHints: Qt.ImhFormattedNumbersOnly
    }
    component Separator: Rectangle {
        Layout.fillWidth: true
        height: 1
        color: "#444"
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: qsTr("POI 设置")
            color: "white"
            font.pixelSize: 18
        }
        Separator {}
        RowLayout {
            RowLabel { text: qsTr("宽：") }
            NumberField {
                id: widthInput
                objectName: "poiWidthField"
                text: popup.fNum(popup.m.showPoiViewWidth)
            }
            Button {
                objectName: "poiWidthSetButton"
                text: qsTr("设置")
                focusPolicy: Qt.NoFocus
                onClicked: {
                    var v = popup.fRead(widthInput);
                    if (!isNaN(v)) popup.m.showPoiViewWidth = v;
                }
            }
        }
        Separator {}
        RowLayout {
            RowLabel { text: qsTr("高：") }
            NumberField {
                id: heightInput
                objectName: "poiHeightField"
                text: popup.fNum(popup.m.showPoiViewHeight)
            }
            Button {
                objectName: "poiHeightSetButton"
                text: qsTr("设置")
                focusPolicy: Qt.NoFocus
                onClicked: {
                    var v = popup.fRead(heightInput);
                    if (!isNaN(v)) popup.m.showPoiViewHeight = v;
                }
            }
        }
        Separator {}
        RowLayout {
            // One side of the track: the view shows twice this distance.
            RowLabel { text: qsTr("距离(m)：") }
            NumberField {
                id: distanceInput
                objectName: "poiDistanceField"
                text: popup.fNum(popup.m.showPoiDistanceInView / 2)
            }
            Button {
                objectName: "poiDistanceSetButton"
                text: qsTr("设置")
                focusPolicy: Qt.NoFocus
                onClicked: {
                    var v = popup.fRead(distanceInput);
                    if (!isNaN(v)) popup.m.showPoiDistanceInView = v * 2;
                }
            }
        }
        Separator {}
        RowLayout {
            // Contacts of different lines closer than this are offered as one object.
            RowLabel { text: qsTr("合并(m)：") }
            NumberField {
                id: groupDistanceInput
                objectName: "poiGroupDistanceField"
                text: popup.fNum(cPOIImageProvider.groupDistance)
            }
            Button {
                objectName: "poiGroupDistanceSetButton"
                text: qsTr("设置")
                focusPolicy: Qt.NoFocus
                onClicked: {
                    var v = popup.fRead(groupDistanceInput);
                    if (v > 0) cPOIImageProvider.groupDistance = v;
                }
            }
        }
        Separator {}
        Item { Layout.fillHeight: true }
        Button {
            objectName: "poiSettingCloseButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("关闭")
            focusPolicy: Qt.NoFocus
            onClicked: popup.close()
        }
    }
}

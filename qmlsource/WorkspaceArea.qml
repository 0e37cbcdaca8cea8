import QtQuick
import Qt.labs.settings
import "MyStyle"
import "PublicFunction.js" as PF

// The work area between the function bar and the footer: sidescan view, downscan
// view and map pane side by side, the POI column at the right, with splitters
// whose positions are kept as ratios of the area.
Item {
    id: area
    property real sideVHandleRatio: 0.5
    property real poiVHandleRatio: 0.8
    property real mapDownRatio: 0.5
    property real poiDevRatio: 0.5

    readonly property int m_handle: 7
    readonly property bool m_night: !!c_cppInformationCenter.nightMode
    readonly property bool m_downVisible: cCppDevInfo.tvgSet === 0
    readonly property bool m_mapVisible: c_cppInformationCenter.mapVisible
    readonly property bool m_sideSplitVisible: m_downVisible || m_mapVisible
    readonly property bool m_mapSplitVisible: m_downVisible && m_mapVisible
    readonly property alias sidescanView: sideView
    readonly property alias downscanView: downView
    readonly property alias mapPane: mapArea
    readonly property alias mapView: mapView
    readonly property alias poiListPane: poiListArea
    readonly property alias navigationPane: navArea

    Settings {
        id: splitSettings
        objectName: "splitSettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "workspaceSplit"
        property real sideDownHSplitRatio: settingsSchema.defaultValue("workspaceSplit/sideDownHSplitRatio")
        property real downPoiHSplitRatio: settingsSchema.defaultValue("workspaceSplit/downPoiHSplitRatio")
        property real downMapVSplitRatio: settingsSchema.defaultValue("workspaceSplit/downMapVSplitRatio")
        property real poiMsgVSplitRatio: settingsSchema.defaultValue("workspaceSplit/poiMsgVSplitRatio")
    }

    function fPlaceSplitters() {
        var maxX = Math.max(0, width - m_handle);
        var maxY = Math.max(0, height - m_handle);
        sideSplit.x = Math.min(maxX, Math.max(0, sideVHandleRatio * width));
        poiSplit.x = Math.min(maxX, Math.max(0, poiVHandleRatio * width));
        mapSplit.y = Math.min(maxY, Math.max(0, mapDownRatio * height));
        poiMsgSplit.y = Math.min(maxY, Math.max(0, poiDevRatio * height));
    }

    onWidthChanged: fPlaceSplitters()
    onHeightChanged: fPlaceSplitters()

    Component.onCompleted: {
        if (splitSettings.sideDownHSplitRatio > 0) sideVHandleRatio = splitSettings.sideDownHSplitRatio;
        if (splitSettings.downPoiHSplitRatio > 0) poiVHandleRatio = splitSettings.downPoiHSplitRatio;
        if (splitSettings.downMapVSplitRatio > 0) mapDownRatio = splitSettings.downMapVSplitRatio;
        if (splitSettings.poiMsgVSplitRatio > 0) poiDevRatio = splitSettings.poiMsgVSplitRatio;
        fPlaceSplitters();
    }
    Component.onDestruction: {
        splitSettings.sideDownHSplitRatio = sideVHandleRatio;
        splitSettings.downPoiHSplitRatio = poiVHandleRatio;
        splitSettings.downMapVSplitRatio = mapDownRatio;
        splitSettings.poiMsgVSplitRatio = poiDevRatio;
    }

    // Full screen: a view leaves its area for the whole work area and comes back.
    function fSetFullScreen(view, home, full) {
        view.m_fullScreen = full;
        view.parent = full ? area : home;
        view.z = full ? 50 : 0;
    }

    Item {
        id: sideArea
        x: 0
        y: 0
        width: Math.max(10, area.m_sideSplitVisible ? sideSplit.x : poiSplit.x)
        height: Math.max(10, area.height)
        SidescanView {
            id: sideView
            anchors.fill: parent
            onFullScreenRequested: function(full) { area.fSetFullScreen(sideView, sideArea, full); }
        }
    }

    Item {
        id: downArea
        x: sideSplit.x + area.m_handle
        y: 0
        width: Math.max(10, poiSplit.x - x)
        height: Math.max(10, area.m_mapSplitVisible ? mapSplit.y : area.height)
        visible: area.m_downVisible
        clip: true
        DownscanView {
            id: downView
            anchors.fill: parent
            onFullScreenRequested: function(full) { area.fSetFullScreen(downView, downArea, full); }
        }
    }

    Item {
        id: mapArea
        objectName: "mapPane"
        x: sideSplit.x + area.m_handle
        y: area.m_mapSplitVisible ? mapSplit.y + area.m_handle : 0
        width: Math.max(10, poiSplit.x - x)
        height: Math.max(10, area.height - y)
        visible: area.m_mapVisible
        clip: true
        MapView {
            id: mapView
            objectName: "cMapView"
            anchors.fill: parent
            onFullScreenRequested: function(full) { area.fSetFullScreen(mapView, mapArea, full); }
        }
    }

    Rectangle {
        id: poiListArea
        objectName: "poiListPane"
        x: poiSplit.x + area.m_handle
        y: 0
        width: Math.max(0, area.width - x)
        height: poiMsgSplit.y
        color: area.m_night ? "#1f262f" : "grey"
        clip: true
        POIView {
            id: poiView
            objectName: "cPOIView"
            anchors.fill: parent
        }
    }

    Rectangle {
        id: navArea
        objectName: "navigationPane"
        x: poiSplit.x + area.m_handle
        y: poiMsgSplit.y + area.m_handle
        width: Math.max(0, area.width - x)
        height: Math.max(0, area.height - y)
        color: area.m_night ? "#1f262f" : "grey"
        clip: true
        NavigationView {
            id: navView
            objectName: "cNavigationView"
            anchors.fill: parent
        }
    }

    component VSplitter: Rectangle {
        id: bar
        signal moved()
        width: area.m_handle
        height: area.height
        color: "#555555"
        opacity: 0.6
        z: 20
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SplitHCursor
            drag.target: bar
            drag.axis: Drag.XAxis
            drag.minimumX: 0
            drag.maximumX: Math.max(0, area.width - area.m_handle)
            onPositionChanged: if (drag.active) bar.moved()
        }
    }
    component HSplitter: Rectangle {
        id: bar
        signal moved()
        height: area.m_handle
        color: "#555555"
        opacity: 0.6
        z: 20
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SplitVCursor
            drag.target: bar
            drag.axis: Drag.YAxis
            drag.minimumY: 0
            drag.maximumY: Math.max(0, area.height - area.m_handle)
            onPositionChanged: if (drag.active) bar.moved()
        }
    }

    VSplitter {
        id: sideSplit
        objectName: "sideSplitter"
        visible: area.m_sideSplitVisible
        onMoved: {
            if (x + area.m_handle > poiSplit.x) {
                poiSplit.x = Math.min(x + area.m_handle, area.width - area.m_handle);
                area.poiVHandleRatio = poiSplit.x / area.width;
            }
            area.sideVHandleRatio = x / area.width;
        }
    }
    VSplitter {
        id: poiSplit
        objectName: "poiSplitter"
        onMoved: {
            if (x < sideSplit.x + area.m_handle) {
                sideSplit.x = Math.max(0, x - area.m_handle);
                area.sideVHandleRatio = sideSplit.x / area.width;
            }
            area.poiVHandleRatio = x / area.width;
        }
    }
    HSplitter {
        id: mapSplit
        objectName: "mapSplitter"
        x: sideSplit.x + area.m_handle
        width: Math.max(0, poiSplit.x - x)
        visible: area.m_mapSplitVisible
        onMoved: area.mapDownRatio = y / area.height
    }
    HSplitter {
        id: poiMsgSplit
        objectName: "poiMessageSplitter"
        x: poiSplit.x + area.m_handle
        width: Math.max(0, area.width - x)
        onMoved: area.poiDevRatio = y / area.height
    }
}

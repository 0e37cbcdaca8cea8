import QtQuick
import ContactMeasureTool.module 1.0
import "MyStyle"
import "MeasureLogic.js" as ML
import "RulerLogic.js" as RL

// Measuring contacts on the sidescan image: drag across the object for its
// length, again for its width, then (optionally) along its shadow for its
// height; Enter or "save contact" keeps it as a point of interest, Esc or a
// right click starts again. The figures are ground metres, worked out by the
// back end from the pings under the drag's ends.
Item {
    id: overlay
    property var manager: null
    // Pixels kept free at the bottom (the view's buttons).
    property real bottomClearance: 6
    readonly property alias tool: tool
    property int m_stage: ML.kLength
    property bool m_dragging: false
    property int m_segment: -1
    property point m_pressAt: Qt.point(0, 0)
    // The drag that goes on at the moment has been put on a ping.
    property bool m_dragPlaced: false
    focus: visible

    readonly property var m_colours: ["#FFD700", "#3DAEE9", "#FF7043"]

    ContactMeasureTool {
        id: tool
        manager: overlay.manager
        onFiguresChanged: canvas.requestPaint()
        onSigSaved: function(id) {
            cMainWindowFooter.f_addTipsText(qsTr("目标已保存：id %1，%2").arg(id)
                                            .arg(overlay.m_lastSaved));
        }
        onSigRefused: function(why) { cMainWindowFooter.f_addTipsText(why); }
    }
    Connections {
        target: overlay.manager
        ignoreUnknownSignals: true
        function onFrameShown() { if (overlay.m_stage > ML.kLength || overlay.m_dragging) canvas.requestPaint(); }
    }
    onVisibleChanged: {
        if (visible)
            forceActiveFocus();
        else
            fCancel();
    }

    function fCancel() {
        m_dragging = false;
        m_segment = -1;
        m_stage = ML.kLength;
        tool.fClear();
        canvas.requestPaint();
    }
    // Kept for the figures in the tip: the tool clears its drags once saved.
    property string m_lastSaved: ""
    function fSave() {
        if (m_dragging)
            return -1;
        m_lastSaved = ML.summary(tool.lengthM, tool.widthM, tool.heightM);
        var id = tool.fSaveContact();
        if (id >= 0) {
            m_stage = ML.kLength;
            canvas.requestPaint();
        }
        return id;
    }

    Keys.onEscapePressed: fCancel()
    Keys.onReturnPressed: fSave()
    Keys.onEnterPressed: fSave()

    MouseArea {
        id: area
        objectName: "contactMeasureArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: true
        onPressed: function(mouse) {
            overlay.forceActiveFocus();
            if (mouse.button === Qt.RightButton) {
                overlay.fCancel();
                return;
            }
            if (!ML.pressMeasures(overlay.m_stage))
                return;
            overlay.m_segment = overlay.m_stage;
            overlay.m_pressAt = Qt.point(mouse.x, mouse.y);
            overlay.m_dragPlaced = tool.fSetEnd(overlay.m_segment, 0, mouse.x, mouse.y)
                    && tool.fSetEnd(overlay.m_segment, 1, mouse.x, mouse.y);
            overlay.m_dragging = overlay.m_dragPlaced;
            if (!overlay.m_dragPlaced)
                tool.fClearSegment(overlay.m_segment);
        }
        onPositionChanged: function(mouse) {
            if (overlay.m_dragging)
                tool.fSetEnd(overlay.m_segment, 1, mouse.x, mouse.y);
        }
        onReleased: function(mouse) {
            if (!overlay.m_dragging || mouse.button !== Qt.LeftButton)
                return;
            tool.fSetEnd(overlay.m_segment, 1, mouse.x, mouse.y);
            overlay.m_dragging = false;
            var pixels = ML.pixelLength(overlay.m_pressAt.x, overlay.m_pressAt.y, mouse.x, mouse.y);
            var next = ML.nextStage(overlay.m_stage, pixels);
            if (next === overlay.m_stage)
                tool.fClearSegment(overlay.m_segment);   // a click: nothing measured
            overlay.m_stage = next;
            canvas.requestPaint();
        }
        onCanceled: overlay.fCancel()
        // Zoom and pan go on as without the tool.
        onWheel: function(wheel) { wheel.accepted = false; }
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d");
            ctx.reset();
            ctx.font = "bold 13px sans-serif";
            ctx.textBaseline = "middle";
            var figures = [tool.lengthM, tool.widthM, tool.shadowM];
            var names = [qsTr("长"), qsTr("宽"), qsTr("阴影")];
            for (var s = 0; s < 3; ++s) {
                if (!tool.fHasSegment(s))
                    continue;
                var a = tool.fEndPixel(s, 0), b = tool.fEndPixel(s, 1);
                ctx.strokeStyle = overlay.m_colours[s];
                ctx.lineWidth = 2;
                ctx.beginPath();
                ctx.moveTo(a.x, a.y);
                ctx.lineTo(b.x, b.y);
                ctx.stroke();
                ctx.fillStyle = overlay.m_colours[s];
                for (var e = 0; e < 2; ++e) {
                    var p = e === 0 ? a : b;
                    ctx.fillRect(p.x - 2, p.y - 2, 5, 5);
                }
                var label = names[s] + " " + ML.figure(figures[s]) + " m";
                if (s === 2)
                    label += "  " + qsTr("高") + " " + ML.figure(tool.heightM) + " m";
                // Width and shadow often share a row: one label above it, one below.
                var at = ML.labelPosition(b.x, b.y + [0, -12, 12][s], ctx.measureText(label).width, width, height);
                RL.haloText(ctx, label, at.x, at.y);
            }
        }
    }

    // What is measured so far, what comes next, and the two actions.
    Rectangle {
        id: panel
        objectName: "contactMeasurePanel"
        // Bottom left, above the view's own buttons.
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 6
        anchors.bottomMargin: overlay.bottomClearance
        width: column.implicitWidth + 16
        height: column.implicitHeight + 12
        radius: 5
        color: "#d01c232c"
        Column {
            id: column
            x: 8
            y: 6
            spacing: 4
            Text {
                objectName: "contactMeasureFigures"
                text: qsTr("长 × 宽 × 高：") + ML.summary(tool.lengthM, tool.widthM, tool.heightM)
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                objectName: "contactMeasureHint"
                text: [qsTr("拖动：目标长度"), qsTr("拖动：目标宽度"), qsTr("拖动：阴影（可选），回车保存"),
                       qsTr("回车保存，Esc 重来")][overlay.m_stage]
                color: "#ffd54f"
                font.pixelSize: 13
            }
            Row {
                spacing: 6
                WorkAreaButton {
                    objectName: "contactSaveButton"
                    text: qsTr("保存目标")
                    enabled: overlay.m_stage > ML.kLength && !overlay.m_dragging
                    onClicked: overlay.fSave()
                }
                WorkAreaButton {
                    objectName: "contactCancelButton"
                    text: qsTr("取消")
                    enabled: overlay.m_stage > ML.kLength || overlay.m_dragging
                    onClicked: overlay.fCancel()
                }
            }
        }
    }
}

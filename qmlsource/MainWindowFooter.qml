import QtQuick
import QtQuick.Controls
import "MyStyle"

// Status line: connection and file state at the left, the command tips in the
// middle (growing upwards on demand), language and version at the right.
Rectangle {
    id: footer
    readonly property int m_rowHeight: 30
    readonly property int m_maxTips: 50
    property string m_sonarStatusText: qsTr("未连接")
    property alias m_tipsListView: tipsList
    property alias m_tipsModel: tipsModel
    property int m_visibleRows: 1

    height: m_rowHeight
    color: "#4b627f"

    function f_addTipsText(inMsg) {
        if (tipsModel.count >= m_maxTips)
            tipsModel.remove(0);
        tipsModel.append({ "m_tipsText": String(inMsg) });
        tipsList.positionViewAtEnd();
    }

    // The tips in order, oldest first.
    function f_tipTexts() {
        var out = [];
        for (var i = 0; i < tipsModel.count; ++i)
            out.push(tipsModel.get(i).m_tipsText);
        return out;
    }

    function f_fileStatusText() {
        var c = c_cppInformationCenter;
        if (c.f_filestatusIsNone(c.m_fileStatus))
            return "";
        if (c.f_fileStatusIsReading(c.m_fileStatus))
            return qsTr("回放中");
        if (c.f_fileStatusIsSaving(c.m_fileStatus))
            return qsTr("保存中");
        return qsTr("未设置该文件状态");
    }

    component Separator: Item {
        width: 3
        height: footer.m_rowHeight
        Rectangle {
            width: 2
            height: parent.height * 0.8
            anchors.verticalCenter: parent.verticalCenter
            color: "#334e70"
        }
        Rectangle {
            x: 2
            width: 1
            height: parent.height * 0.8
            anchors.verticalCenter: parent.verticalCenter
            color: "#687e9a"
        }
    }

    Row {
        id: leftGroup
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        height: footer.m_rowHeight
        Text {
            objectName: "sonarStatusText"
            height: parent.height
            leftPadding: 10
            rightPadding: 10
            verticalAlignment: Text.AlignVCenter
            text: footer.m_sonarStatusText
            color: "white"
            font.pixelSize: 16
        }
        Separator {}
        Text {
            objectName: "fileStatusText"
            height: parent.height
            leftPadding: text === "" ? 0 : 10
            rightPadding: text === "" ? 0 : 10
            verticalAlignment: Text.AlignVCenter
            text: footer.f_fileStatusText()
            color: "white"
            font.pixelSize: 16
        }
        Separator {}
    }

    ListModel { id: tipsModel }

    ListView {
        id: tipsList
        objectName: "tipsList"
        anchors.left: leftGroup.right
        anchors.right: rightGroup.left
        anchors.bottom: parent.bottom
        height: footer.m_rowHeight * footer.m_visibleRows
        clip: true
        model: tipsModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Rectangle {
            width: tipsList.width
            height: footer.m_rowHeight
            color: index % 2 === 0 ? "#5b627f" : "#5b626f"
            border.width: 1
            border.color: "lightgrey"
            Text {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                text: m_tipsText
                color: "white"
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
            }
        }
    }

    Row {
        id: rightGroup
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: footer.m_rowHeight
        IconBtnStyle {
            id: moreButton
            objectName: "moreButton"
            width: footer.m_rowHeight
            height: footer.m_rowHeight
            icon.source: "image/icon-more.svg"
            onClicked: {
                if (tipsList.height > footer.m_rowHeight) {
                    footer.m_visibleRows = 1;
                    tipsList.positionViewAtEnd();
                } else {
                    footer.m_visibleRows = 5;
                }
            }
        }
        Separator {}
        Item {
            width: footer.m_rowHeight * 0.8 + 8
            height: footer.m_rowHeight
            IconBtnStyle {
                id: languageButton
                objectName: "languageButton"
                property int m_state: _mLanguageSet.getLanguageIdx(_mLanguageSet.getCurrentLanguage())
                anchors.centerIn: parent
                width: footer.m_rowHeight * 0.8
                height: footer.m_rowHeight * 0.8
                icon.source: _mLanguageSet.isChinese ? "image/cn.svg" : "image/en.svg"
                onClicked: {
                    m_state = m_state === 0 ? 1 : 0;
                    _mLanguageSet.setLanguage(_mLanguageSet.getLanguageName(m_state));
                }
            }
        }
        Separator {}
        Text {
            height: parent.height
            leftPadding: 10
            rightPadding: 10
            verticalAlignment: Text.AlignVCenter
            text: def_version_num + " " + def_build_time
            color: "white"
            font.pixelSize: 16
        }
    }
}

import QtQuick
import QtTest
import "qrc:/qmlsource"

// The footer keeps the newest 50 command tips, oldest first.
Item {
    width: 1200
    height: 200

    // What the footer reads from the main window's objects.
    QtObject {
        id: c_cppInformationCenter
        property int m_fileStatus: 0
        property int m_connectStatus: 0
        property bool sonarStarted: false
        property bool commandsAnswered: true
        property int reconnectAttempt: 0
        function f_connnectStatusIsConnected(s) { return s === 2; }
        function f_connectStatusIsTryConnect(s) { return s === 1; }
        function f_filestatusIsNone(s) { return true; }
        function f_fileStatusIsReading(s) { return false; }
        function f_fileStatusIsSaving(s) { return false; }
    }
    QtObject {
        id: _mLanguageSet
        property bool isChinese: true
        function getLanguageIdx(n) { return 0; }
        function getCurrentLanguage() { return "zh_CN"; }
        function getLanguageName(i) { return "zh_CN"; }
        function setLanguage(n) {}
    }
    property string def_version_num: "V1.2"
    property string def_build_time: "20260324"

    MainWindowFooter { id: footer; width: parent.width }

    TestCase {
        name: "Footer"

        function test_keepsNewestFiftyTips() {
            for (var i = 0; i < 60; ++i)
                footer.f_addTipsText("tip " + i);
            var tips = footer.f_tipTexts();
            compare(tips.length, 50);
            compare(tips[0], "tip 10");
            compare(tips[49], "tip 59");
            footer.f_addTipsText(42);
            tips = footer.f_tipTexts();
            compare(tips.length, 50);
            compare(tips[49], "42");
            compare(tips[0], "tip 11");
        }
    }
}

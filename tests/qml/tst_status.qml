import QtQuick
import QtTest
import "qrc:/qmlsource"
import "qrc:/qmlsource/MyStyle"
import "qrc:/qmlsource/StatusLogic.js" as SL

// The status line's indicators: link silence, recording badge, GPS state. Time
// is driven through the status object's numbers, never waited for.
Item {
    width: 1600
    height: 200

    QtObject {
        id: c_cppInformationCenter
        property int m_fileStatus: 0
        property bool hasGps: false
        property bool nightMode: false
        property int m_connectStatus: 2   // connected
        property bool sonarStarted: false
        property bool commandsAnswered: true
        property int reconnectAttempt: 0
        function f_connnectStatusIsConnected(s) { return s === 2; }
        function f_connectStatusIsTryConnect(s) { return s === 1; }
        function f_filestatusIsNone(s) { return s === 0; }
        function f_fileStatusIsReading(s) { return s === 1; }
        function f_fileStatusIsSaving(s) { return s === 2; }
    }
    QtObject {
        id: _mLanguageSet
        property bool isChinese: true
        function getLanguageIdx(n) { return 0; }
        function getCurrentLanguage() { return "zh_CN"; }
        function getLanguageName(i) { return "zh_CN"; }
        function setLanguage(n) {}
    }
    // What the wiring's status object publishes.
    QtObject {
        id: cStatusMonitor
        property real pingRate: 0
        property real secondsSinceFrame: 0
        property real socketDrops: 0
        property real processingOverruns: 0
        property real recordingOverruns: 0
        property real refusedPackets: 0
        property bool recording: false
        property real recordingSeconds: 0
        property real recordedBytes: 0
        property real freeDiskBytes: -1
        property real recordingRate: 0
        property real gpsFixAge: -1
        property int restarts: 0
        function fRestartLinkClock() { restarts++; secondsSinceFrame = 0; }
    }
    property string def_version_num: "V1.2"
    property string def_build_time: "20260324"

    MainWindowFooter { id: footer; width: parent.width }

    function findChild(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        var kids = item.children;
        for (var i = 0; i < kids.length; ++i) {
            var found = findChild(kids[i], name);
            if (found)
                return found;
        }
        return null;
    }

    TestCase {
        name: "Status"
        when: windowShown

        function init() {
            c_cppInformationCenter.sonarStarted = false;
            cStatusMonitor.secondsSinceFrame = 0;
            cStatusMonitor.recording = false;
            cStatusMonitor.freeDiskBytes = -1;
            cStatusMonitor.recordingRate = 0;
            cStatusMonitor.gpsFixAge = -1;
            c_cppInformationCenter.hasGps = false;
        }

        function test_logic_data() {
            return [
                { tag: "link stopped", got: SL.linkState(false, 99), want: "off" },
                { tag: "link fresh", got: SL.linkState(true, 2.9), want: "ok" },
                { tag: "link silent at 3 s", got: SL.linkState(true, 3), want: "silent" },
                { tag: "gps closed", got: SL.gpsState(false, 1), want: "off" },
                { tag: "gps open, no fix yet", got: SL.gpsState(true, -1), want: "nofix" },
                { tag: "gps fix", got: SL.gpsState(true, 2), want: "fix" },
                { tag: "gps fix too old", got: SL.gpsState(true, 10), want: "nofix" },
                { tag: "duration", got: SL.duration(75.9), want: "01:15" },
                { tag: "duration over an hour", got: SL.duration(3725), want: "1:02:05" },
                { tag: "bytes", got: SL.bytes(512), want: "512 B" },
                { tag: "megabytes", got: SL.bytes(12.5 * 1048576), want: "12.5 MB" },
                { tag: "gigabytes", got: SL.bytes(118 * 1073741824), want: "118 GB" },
                { tag: "bytes unknown", got: SL.bytes(-1), want: "?" },
                { tag: "disk: 9 min left", got: SL.diskLow(540e6, 1e6), want: true },
                { tag: "disk: 11 min left", got: SL.diskLow(660e6, 1e6), want: false },
                { tag: "disk: rate unknown", got: SL.diskLow(1, 0), want: false },
                { tag: "disk: free unknown", got: SL.diskLow(-1, 1e6), want: false },
                { tag: "rate", got: SL.rate(7.26), want: "7.3" },
                { tag: "rate high", got: SL.rate(19.6), want: "20" }
            ];
        }
        function test_logic(data) {
            compare(data.got, data.want);
        }

        function test_linkGoesRedAfterThreeSilentSecondsAndRecovers() {
            var link = findChild(footer, "linkIndicator");
            var silence = findChild(footer, "linkSilenceText");
            // Not started: silence means nothing.
            cStatusMonitor.secondsSinceFrame = 30;
            compare(link.m_state, "off");
            verify(!silence.visible);
            // Starting restarts the clock; frames arrive.
            c_cppInformationCenter.sonarStarted = true;
            compare(cStatusMonitor.secondsSinceFrame, 0);
            compare(link.m_state, "ok");
            cStatusMonitor.secondsSinceFrame = 2.5;
            compare(link.m_state, "ok");
            verify(!silence.visible);
            // The sonar falls silent.
            cStatusMonitor.secondsSinceFrame = 3.4;
            compare(link.m_state, "silent");
            verify(silence.visible);
            compare(silence.text, "无数据 3 s");
            verify(Qt.colorEqual(link.color, "#c62828"));
            cStatusMonitor.secondsSinceFrame = 45.2;
            compare(silence.text, "无数据 45 s");
            // Frames again.
            cStatusMonitor.secondsSinceFrame = 0.5;
            compare(link.m_state, "ok");
            verify(!silence.visible);
            verify(Qt.colorEqual(link.color, "transparent"));
        }

        function test_recBadgeCountsAndWarnsOnceWhenDiskRunsLow() {
            var badge = findChild(footer, "recBadge");
            var text = findChild(footer, "recText");
            verify(!badge.visible);
            cStatusMonitor.recordingRate = 1048576;                // 1 MiB/s
            cStatusMonitor.freeDiskBytes = 50 * 1073741824;
            cStatusMonitor.recordingSeconds = 75;
            cStatusMonitor.recordedBytes = 12.5 * 1048576;
            cStatusMonitor.recording = true;
            verify(badge.visible);
            compare(text.text, "REC 01:15  12.5 MB  剩余 50.0 GB");
            cStatusMonitor.recordingSeconds = 3725;
            cStatusMonitor.recordedBytes = 3 * 1073741824;
            compare(text.text, "REC 1:02:05  3.00 GB  剩余 50.0 GB");
            verify(!footer.m_diskLow);
            var tips = footer.f_tipTexts().length;
            // Nine minutes of space left at this rate: amber and one tip.
            cStatusMonitor.freeDiskBytes = 540 * 1048576;
            verify(footer.m_diskLow);
            verify(Qt.colorEqual(badge.color, "#ef8f00"));
            var all = footer.f_tipTexts();
            compare(all.length, tips + 1);
            compare(all[all.length - 1], "磁盘空间不足：按当前速率只够再录制 9 分钟");
            cStatusMonitor.freeDiskBytes = 530 * 1048576;
            compare(footer.f_tipTexts().length, tips + 1);
            cStatusMonitor.recording = false;
            verify(!badge.visible);
        }

        function test_gpsStates() {
            var gps = findChild(footer, "gpsStatusText");
            compare(gps.text, "GPS 关");
            c_cppInformationCenter.hasGps = true;
            compare(gps.text, "GPS 无定位");
            cStatusMonitor.gpsFixAge = 0.6;
            compare(gps.text, "GPS 定位 0 s");
            cStatusMonitor.gpsFixAge = 4.2;
            compare(gps.text, "GPS 定位 4 s");
            cStatusMonitor.gpsFixAge = 12;
            compare(gps.text, "GPS 无定位");
            c_cppInformationCenter.hasGps = false;
            compare(gps.text, "GPS 关");
        }

        function test_narrowFooterPutsStatusOnARowOfItsOwn() {
            footer.width = 1600;
            verify(!footer.m_twoRows);
            compare(footer.height, footer.m_rowHeight);
            // The widest status there is: silence, recording, a GPS fix.
            c_cppInformationCenter.sonarStarted = true;
            cStatusMonitor.secondsSinceFrame = 45;
            cStatusMonitor.recording = true;
            cStatusMonitor.recordingSeconds = 3725;
            cStatusMonitor.recordedBytes = 3 * 1073741824;
            cStatusMonitor.freeDiskBytes = 540 * 1048576;
            c_cppInformationCenter.hasGps = true;
            cStatusMonitor.gpsFixAge = 2;
            footer.width = 640;
            verify(footer.m_twoRows);
            compare(footer.height, 2 * footer.m_rowHeight);
            var status = findChild(footer, "statusRow");
            var stats = findChild(footer, "statsRow");
            var tips = findChild(footer, "tipsList");
            verify(status.width <= 640, "status " + status.width + " px");
            compare(stats.x, 0);
            compare(stats.y, footer.m_rowHeight);
            compare(tips.x, stats.width);
            verify(tips.width >= 200, "tips " + tips.width + " px");
            footer.width = parent.width;
        }
    }
}

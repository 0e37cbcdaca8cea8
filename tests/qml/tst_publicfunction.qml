import QtQuick
import QtTest
import "qrc:/qmlsource/PublicFunction.js" as PF
import "qrc:/qmlsource"

TestCase {
    name: "PublicFunction"

    function test_fixed_data() {
        return [
            { tag: "trailing zero", num: 1.5, bits: 2, text: "1.5" },
            { tag: "whole", num: 2, bits: 2, text: "2" },
            { tag: "ten keeps its zero", num: 10, bits: 2, text: "10" },
            { tag: "rounded", num: 1.23456, bits: 3, text: "1.235" },
            { tag: "no decimals", num: 100, bits: 0, text: "100" },
            { tag: "negative", num: -0.50, bits: 2, text: "-0.5" }
        ];
    }
    function test_fixed(data) {
        compare(PF.f_fixed(data.num, data.bits), data.text);
    }

    function test_ipv4_data() {
        return [
            { tag: "empty", text: "", ok: false },
            { tag: "blank", text: "  ", ok: false },
            { tag: "loopback", text: "127.0.0.1", ok: true },
            { tag: "any", text: "0.0.0.0", ok: true },
            { tag: "spaces around", text: " 192.168.1.10 ", ok: true },
            { tag: "three parts", text: "192.168.1", ok: false },
            { tag: "over 255", text: "192.168.1.256", ok: false },
            { tag: "letters", text: "gps.local", ok: false }
        ];
    }
    function test_ipv4(data) {
        compare(PF.fIsIpv4(data.text), data.ok);
    }

    function test_hitPoi() {
        var pois = [{ id: 4, x: 100, y: 100 }, { id: 9, x: 300, y: 200 }];
        compare(PF.fHitPoi(pois, 100, 64), 4);        // centre of the head
        compare(PF.fHitPoi(pois, 113, 64), 4);        // 13 px away
        compare(PF.fHitPoi(pois, 115, 64), -1);       // 15 px away
        compare(PF.fHitPoi(pois, 100, 100), -1);      // the point itself is not the head
        compare(PF.fHitPoi(pois, 300, 164), 9);
    }

    SidescanRuler { id: ruler; width: 1000; resolution: 0.05; pan: 0 }

    function test_ruler() {
        compare(ruler.fLeft(), -25);
        compare(ruler.fRight(), 25);
        compare(ruler.fStep(), 5);
        compare(ruler.fXOf(0), 500);
        ruler.pan = 10;
        compare(ruler.fXOf(0), 700);                   // 200 px right of the centre
        ruler.pan = 0;
        compare(PF.fNiceStep(1.4), 1);
        compare(PF.fNiceStep(2.9), 2);
        compare(PF.fNiceStep(6.9), 5);
        compare(PF.fNiceStep(7.5), 10);
    }
}

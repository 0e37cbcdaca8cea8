.pragma library

// What the status line shows, worked out from plain numbers so it can be
// tested without a sonar, a disk or a clock.

// Seconds without a frame after which a started sonar counts as silent.
var kLinkSilentSeconds = 3;
// Seconds after which the last GPS fix no longer counts as a fix.
var kGpsFixLostSeconds = 10;
// Free space below this much recording time is worth a warning.
var kLowDiskSeconds = 600;

// "off" (not started), "ok" (frames arriving) or "silent" (started, no frame
// for kLinkSilentSeconds or more).
function linkState(started, secondsSinceFrame) {
    if (!started)
        return "off";
    return secondsSinceFrame >= kLinkSilentSeconds ? "silent" : "ok";
}

// "off" (GPS closed), "nofix" (open, no fix or the last one too old), "fix".
function gpsState(hasGps, fixAgeSeconds) {
    if (!hasGps)
        return "off";
    if (fixAgeSeconds < 0 || fixAgeSeconds >= kGpsFixLostSeconds)
        return "nofix";
    return "fix";
}

// Whole seconds, never negative.
function wholeSeconds(s) {
    return Math.max(0, Math.floor(s));
}

// "mm:ss", or "h:mm:ss" from one hour on.
function duration(seconds) {
    var s = wholeSeconds(seconds);
    var h = Math.floor(s / 3600);
    var m = Math.floor((s % 3600) / 60);
    var sec = s % 60;
    var mm = (m < 10 ? "0" : "") + m;
    var ss = (sec < 10 ? "0" : "") + sec;
    return h > 0 ? h + ":" + mm + ":" + ss : mm + ":" + ss;
}

// Bytes with a binary unit and at most three significant digits: "512 B",
// "1.50 KB", "23.4 MB", "118 GB". Unknown (negative) gives "?".
function bytes(n) {
    if (!(n >= 0))
        return "?";
    var units = ["B", "KB", "MB", "GB", "TB"];
    var i = 0;
    while (n >= 1024 && i < units.length - 1) {
        n /= 1024;
        ++i;
    }
    if (i === 0)
        return Math.round(n) + " B";
    var digits = n >= 100 ? 0 : (n >= 10 ? 1 : 2);
    return n.toFixed(digits) + " " + units[i];
}

// Seconds of recording the free space holds at the current rate, or -1 when
// either is unknown.
function secondsLeft(freeBytes, bytesPerSecond) {
    if (!(freeBytes >= 0) || !(bytesPerSecond > 0))
        return -1;
    return freeBytes / bytesPerSecond;
}

// Whether the free space lasts less than kLowDiskSeconds at the current rate.
function diskLow(freeBytes, bytesPerSecond) {
    var left = secondsLeft(freeBytes, bytesPerSecond);
    return left >= 0 && left < kLowDiskSeconds;
}

// Ping rate with one decimal below 10 per second, whole above.
function rate(perSecond) {
    if (!(perSecond > 0))
        return "0";
    return perSecond < 10 ? perSecond.toFixed(1) : String(Math.round(perSecond));
}

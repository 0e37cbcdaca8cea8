#pragma once
// A listener for every ping the waterfall takes, live or played back: the row as
// placed by the navigation (position, heading, reception time), the frame's
// header and its own sample bytes. Called on the thread that added the row (frame processor or
// playback player), right after the drawing engine took it; the bytes are valid
// during the call only, so a listener copies what it keeps and returns quickly.

#include "processClass/ScanRow.h"
#include "sdk/packageInfo.h"

#include <cstddef>
#include <cstdint>

class PingTap
{
public:
    enum class Source { Live, Playback };

    virtual ~PingTap() = default;
    // A live ping must never wait; a played-back one may (the replay then goes
    // at the listener's pace rather than losing pings).
    virtual void tapPing(const ScanRow& row, const ZkSideScanSDK::packageInfo& header, const uint8_t* samples,
                         size_t bytes, Source source) = 0;
};

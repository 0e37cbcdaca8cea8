#pragma once
// The waterfall row of a frame header, for live frames and played-back ones alike.
//
// One speed rule: the row's speed is the speed chosen by the caller, never below
// kMinRowSpeed (NaN included), so the track always grows. The receiver stamps
// packets by the same rule, so a recording plays back with the speeds it was shown
// with live. Only the source differs: live frames take the header's speed when a
// GPS is in use and the operator's otherwise; played-back frames take the recorded
// speed, and the operator's default speed when the file has none.

#include "processClass/ScanRow.h"
#include "sdk/packageInfo.h"

constexpr double kMinRowSpeed = 0.01;          // m/s
constexpr double kDefaultOperatorSpeed = 1.0;  // m/s, the operator's speed until they set one

ScanRow rowFromHeader(const ZkSideScanSDK::packageInfo& header, double speed);

// The speed a played-back frame moves the waterfall by: the recorded one when it
// is a speed (at least kMinRowSpeed), else kDefaultOperatorSpeed.
double playbackSpeed(const ZkSideScanSDK::packageInfo& header);

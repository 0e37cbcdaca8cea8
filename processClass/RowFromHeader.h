#pragma once
// The waterfall row of a frame header, for live frames and played-back ones alike.
//
// One speed rule: the row's speed is the speed chosen by the caller, never below
// kMinRowSpeed (NaN included), so the track always grows. The receiver stamps
// packets by the same rule, so a recording plays back with the speeds it was shown
// with live. Only the source differs: live frames take the header's speed when a
// GPS is in use and the operator's otherwise; played-back frames take the recorded
// speed, and the operator's default speed when the file has none.

#include "geo/RawNavigation.h"
#include "processClass/ScanRow.h"
#include "sdk/packageInfo.h"

constexpr double kMinRowSpeed = 0.01;          // m/s
constexpr double kDefaultOperatorSpeed = 1.0;  // m/s, the operator's speed until they set one

ScanRow rowFromHeader(const ZkSideScanSDK::packageInfo& header, double speed);

// The speed a played-back frame moves the waterfall by: the recorded one when it
// is a speed (at least kMinRowSpeed), else kDefaultOperatorSpeed.
double playbackSpeed(const ZkSideScanSDK::packageInfo& header);

// A frame header's navigation as recorded, for the navigation model: the ping's
// reception time; the position (the GPS antenna's, or the sensor's own where an
// XTF file gave that); the fix's time: its own UTC time while the host clock
// agreed with it (within kFixClockAgreementUs where both are known), else the
// time it arrived, else unknown (older recordings: the model then takes a new
// position as a new fix); the sonar's heading where the device gave one (yaw not
// 0; XTF: SensorHeading, else ShipGyro); altitude and depth where recorded.
constexpr int64_t kFixClockAgreementUs = 1000000;
RawNavigation rawNavigationOf(const ZkSideScanSDK::packageInfo& header);

#pragma once
// Parsers for the two GPS sentences the receiver front end understands: NMEA 0183
// RMC (any talker) and the 18-field SGPFPS sentence. Plain C++, no state between
// calls: each call looks at the bytes of one line or one datagram.

#include "netClass/GpsData.h"

#include <string_view>

class GpsParser
{
public:
    // Result codes shared by both parsers.
    enum Result : int {
        Parsed = 0,          // the fix is filled
        NotThisSentence = 1, // try the next parser
        ChecksumError = 2,
        FormatError = 3
    };

    // "$xxRMC,time,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,date,...*hh".
    // The fix is written only for Parsed.
    static int parseRmc(std::string_view data, GpsData& fix);

    // "SGPFPS,f1,...,f17*hh", the checksum covering everything before the "*"
    // including the leading "S". The fix is written only for Parsed.
    static int parseSgpfps(std::string_view data, GpsData& fix);

    // Locale-independent number reading used by both parsers: optional blanks,
    // an optional sign, decimal digits with an optional fraction and exponent.
    // Anything else (including "nan" and "inf") is rejected.
    static bool readDouble(std::string_view text, double& value);

    // ddmm.mmmm / dddmm.mmmm to decimal degrees (minutes are the remainder after
    // the whole hundreds).
    static double nmeaToDegrees(double ddmm);
};

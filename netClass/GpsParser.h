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
        FormatError = 3,
        HemisphereError = 4,   // hemisphere not exactly "N"/"S" or "E"/"W" (lower case too)
        MinutesError = 5,      // minutes of a coordinate at 60 or more
        OtherSentence = 6,     // an NMEA sentence, but not RMC (GGA, $PGRMC, ...)
        NoFix = 7              // RMC with status "V": the receiver has no fix
    };

    // "$xxRMC,time,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,date,...*hh", xx being
    // any talker (proprietary "$P..." sentences are not RMC even when their name
    // ends in it). The fix is written only for Parsed; its utcTimeUs comes from the
    // time and date fields (0 when either is empty or not a time, which costs the
    // fix nothing).
    static int parseRmc(std::string_view data, GpsData& fix);

    // "SGPFPS,f1,...,f17*hh", the checksum covering everything before the "*"
    // including the leading "S". The fix is written only for Parsed.
    static int parseSgpfps(std::string_view data, GpsData& fix);

    // "hhmmss[.sss]" and "ddmmyy" (years 80-99 are 19xx) as UTC microseconds since
    // 1970; 0 when either is not a valid time or date.
    static int64_t rmcTimeUs(std::string_view time, std::string_view date);

    // Locale-independent number reading used by both parsers: optional blanks,
    // an optional sign, decimal digits with an optional fraction and exponent.
    // Anything else (including "nan" and "inf") is rejected.
    static bool readDouble(std::string_view text, double& value);

    // ddmm.mmmm / dddmm.mmmm to decimal degrees (minutes are the remainder after
    // the whole hundreds).
    static double nmeaToDegrees(double ddmm);

    // Cuts a datagram or buffer into its non-blank lines (CR, LF or both end a
    // line), so every sentence of a bundle is parsed on its own.
    template <typename Visit>
    static void forEachLine(std::string_view data, Visit visit)
    {
        size_t start = 0;
        while (start < data.size()) {
            size_t end = data.find_first_of("\r\n", start);
            if (end == std::string_view::npos)
                end = data.size();
            std::string_view line = data.substr(start, end - start);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            if (!line.empty())
                visit(line);
            start = end + 1;
        }
    }
};

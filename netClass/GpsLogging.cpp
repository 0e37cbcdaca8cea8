/*
 * Defines the lcGps category that the GPS code logs through.
 */
#include "netClass/GpsLogging.h"

Q_LOGGING_CATEGORY(lcGps, "oq.gps")

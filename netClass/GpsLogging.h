#pragma once
// Log category of the GPS receiver front end and its transports ("oq.gps").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGps)

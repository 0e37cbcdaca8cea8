#pragma once
// Log category of the XTF codec ("oq.xtf").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcXtf)

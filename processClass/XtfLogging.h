#pragma once
// Log category of the XTF codec ("oq.xtf").
#include "sdk/CorePlatform.h"

Q_DECLARE_LOGGING_CATEGORY(lcXtf)

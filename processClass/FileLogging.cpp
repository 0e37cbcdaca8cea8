/*
 * Defines lcFiles once, so sources logging through it share one filter setting.
 */
#include "processClass/FileLogging.h"

Q_LOGGING_CATEGORY(lcFiles, "oq.files")

/*
 * Holds the single definition behind the log category its header declares.
 */
#include "processClass/XtfLogging.h"

Q_LOGGING_CATEGORY(lcXtf, "oq.xtf")

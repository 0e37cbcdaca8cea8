#pragma once
// Log category of recording, playback and conversion ("oq.files").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFiles)

#pragma once
// The one place where the plain C++ core meets Qt.
//
// In the application the core is built with Qt: its log lines go to Qt's logging
// categories and its records are declared as meta-types for queued connections.
// The stand-alone core (the Windows build, where no Qt is at hand) is compiled with
// OQ_CORE_WITHOUT_QT: then the few Qt names the core uses are stand-ins defined
// here. Warnings and critical lines go to stderr, debug lines are dropped, and the
// meta-type declarations declare nothing.

#ifndef OQ_CORE_WITHOUT_QT

#include <QLoggingCategory>
#include <QMetaType>

#else

#include <cstdio>
#include <sstream>
#include <string>

namespace oq_core {

struct LogCategory {
    const char* name;
};

// One log line: the pieces are written separated by blanks, as Qt does, and the
// line goes out whole when the object ends.
class LogLine
{
public:
    LogLine(const LogCategory& category, const char* level, bool enabled)
        : m_enabled(enabled)
    {
        if (m_enabled)
            m_text << category.name << ' ' << level << ':';
    }
    ~LogLine()
    {
        if (m_enabled) {
            m_text << '\n';
            const std::string s = m_text.str();
            std::fwrite(s.data(), 1, s.size(), stderr);
        }
    }
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& noquote() { return *this; }
    LogLine& nospace() { return *this; }
    template <typename T>
    LogLine& operator<<(const T& value)
    {
        if (m_enabled)
            m_text << ' ' << value;
        return *this;
    }

private:
    bool m_enabled;
    std::ostringstream m_text;
};

} // namespace oq_core

#define Q_DECLARE_LOGGING_CATEGORY(name) const ::oq_core::LogCategory& name();
#define Q_LOGGING_CATEGORY(name, id)                     \
    const ::oq_core::LogCategory& name()                 \
    {                                                    \
        static const ::oq_core::LogCategory category{id}; \
        return category;                                 \
    }
#define qCDebug(category) ::oq_core::LogLine(category(), "debug", false)
#define qCInfo(category) ::oq_core::LogLine(category(), "info", false)
#define qCWarning(category) ::oq_core::LogLine(category(), "warning", true)
#define qCCritical(category) ::oq_core::LogLine(category(), "critical", true)

#define Q_DECLARE_METATYPE(T)
template <typename T>
inline int qRegisterMetaType(const char*)
{
    return 0;
}

#endif

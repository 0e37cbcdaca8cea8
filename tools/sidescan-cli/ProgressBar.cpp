/*
 * Draws a bar that overwrites itself by returning to the start of the line, and blanks it when
 * finished or destroyed.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define OQ_ISATTY _isatty
#define OQ_FILENO _fileno
#else
#include <unistd.h>
#define OQ_ISATTY isatty
#define OQ_FILENO fileno
#endif

bool ProgressBar::stderrIsTerminal()
{
    return OQ_ISATTY(OQ_FILENO(stderr)) != 0;
}

ProgressBar::ProgressBar(QTextStream& err, const QString& label)
    : m_err(err), m_label(label), m_enabled(stderrIsTerminal())
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(double fraction)
{
    if (!m_enabled)
        return;
    const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100.0);
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    constexpr int kWidth = 30;
    // Rounded down: 50 percent fills 15 of 30 cells, 99 percent 29.
    const int filled = percent * kWidth / 100;
    m_err << '\r' << m_label << " [" << QString(filled, QLatin1Char('#')) << QString(kWidth - filled, QLatin1Char(' '))
          << "] " << percent << '%';
    m_err.flush();
}

void ProgressBar::finish()
{
    if (!m_enabled || m_lastPercent < 0)
        return;
    // Frame, cells and percentage take at most 38 characters beyond the label, so 40 blanks cover
    // them.
    m_err << '\r' << QString(m_label.size() + 40, QLatin1Char(' ')) << '\r';
    m_err.flush();
    // Marks the line as clear, so the destructor's call does nothing after an explicit finish().
    m_lastPercent = -1;
}

#pragma once
// A one-line progress bar on standard error, drawn only when standard error is a
// terminal (never in logs or pipes), redrawn at most once per percent.
#include <QString>
#include <QTextStream>

class ProgressBar
{
public:
    ProgressBar(QTextStream& err, const QString& label);
    ~ProgressBar();
    // fraction 0..1
    void update(double fraction);
    // Clears the line.
    void finish();

    static bool stderrIsTerminal();

private:
    QTextStream& m_err;
    QString m_label;
    bool m_enabled;
    int m_lastPercent = -1;
};

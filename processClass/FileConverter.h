#pragma once
// Exports a DB recording as an XTF file next to it (line7.DB -> line7.xtf) on a
// thread of its own, reporting progress to the UI. At most one conversion runs:
// a new request stops the previous one, whose output keeps what was written.

#include "geo/NavigationModel.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

class FileConverter : public QObject
{
    Q_OBJECT
    // Conversions started from now on write port and starboard only.
    Q_PROPERTY(bool sidescanOnly READ sidescanOnly WRITE setSidescanOnly NOTIFY sidescanOnlyChanged)

public:
    explicit FileConverter(QObject* parent = nullptr);
    ~FileConverter() override;

    // Waits for the running conversion to end by itself (tools and tests).
    void waitForFinished();

    bool sidescanOnly() const { return m_sidescanOnly; }
    void setSidescanOnly(bool on);
    // Where conversions started from now on place the sonar (offsets, towfish)
    // when the recording has no settings file of its own.
    void setNavigation(const NavigationSettings& settings) { m_navigation = settings; }

public slots:
    // infileName is a file URL (or a local path). True when a conversion started.
    bool fdbToXtf(QString infileName);
    bool fisBusy();
    // The XTF file a conversion of infileName (URL or local path) writes.
    QString foutputPath(QString infileName) const;
    // True when that file exists already (the operator is asked before it is replaced).
    bool foutputExists(QString infileName) const;

signals:
    // Fraction of the input read, after every frame; exactly 1.0 at the end of a
    // complete conversion. Emitted on the conversion thread.
    void sigconversionProgress(double inprogress);
    // A conversion that was refused or failed, for a message dialog.
    void sigmessageDialog(QString inmsg, QString intitle);
    // A complete conversion, with the file it wrote. Emitted on the conversion thread.
    void sigconversionDone(QString outPath);
    void sidescanOnlyChanged();

private:
    bool m_sidescanOnly = false;
    NavigationSettings m_navigation;
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
};

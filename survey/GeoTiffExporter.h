#pragma once
// The playback window's GeoTIFF export: writes a recording as a georeferenced
// line image on a thread of its own, reports progress and then one result text
// for a tip. At most one export runs; a new request stops the running one, whose
// output is then not written.

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

class GeoTiffExporter : public QObject
{
    Q_OBJECT
    // Exports started from now on remove the water column (slant to ground range).
    Q_PROPERTY(bool slantCorrect READ slantCorrect WRITE setSlantCorrect NOTIFY slantCorrectChanged)

public:
    explicit GeoTiffExporter(QObject* parent = nullptr);
    ~GeoTiffExporter() override;

    bool slantCorrect() const { return m_slantCorrect; }
    void setSlantCorrect(bool on);

    // Waits for the running export to end by itself (tests).
    void waitForFinished();

public slots:
    // inFile and outFile are file URLs or local paths; palette 0..6 is the view's
    // colour table, -1 grey. True when an export started.
    bool fexport(QString inFile, QString outFile, int palette);
    bool fisBusy();
    // The file name a save dialog proposes: the recording's name with ".tif".
    QString fsuggestedName(QString inFile);
    // Whether this build can write GeoTIFF files (the button is hidden otherwise).
    bool favailable();

signals:
    // Fraction done, emitted on the export thread; exactly 1.0 at the end of a
    // complete export.
    void sigexportProgress(double inprogress);
    // Once per export that was not stopped: whether the file was written and the
    // text the operator is shown (counts or the reason).
    void sigexportFinished(bool ok, QString inmsg);
    void slantCorrectChanged();

private:
    bool m_slantCorrect = false;
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
};

#pragma once
// The playback window's GeoTIFF export: writes a recording as a georeferenced
// line image on a thread of its own, reports progress and then one result text
// for a tip. At most one export runs; a new request stops the running one, whose
// output is then not written.

#include "survey/GeoTiffLine.h"
#include "geo/NavigationModel.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <thread>

class GeoTiffExporter : public QObject
{
    Q_OBJECT
    // Exports started from now on remove the water column (slant to ground range).
    Q_PROPERTY(bool slantCorrect READ slantCorrect WRITE setSlantCorrect NOTIFY slantCorrectChanged)
    // Metres per pixel of the exports started from now on; 0: the recording's own
    // range resolution.
    Q_PROPERTY(double resolution READ resolution WRITE setResolution NOTIFY resolutionChanged)
    // The largest image written, in pixels (a line needing more is refused).
    Q_PROPERTY(double maxPixels READ maxPixels CONSTANT)

public:
    explicit GeoTiffExporter(QObject* parent = nullptr);
    ~GeoTiffExporter() override;

    bool slantCorrect() const { return m_slantCorrect; }
    void setSlantCorrect(bool on);
    double resolution() const { return m_resolution; }
    void setResolution(double metres);
    double maxPixels() const;

    // Where exports started from now on place the sonar (offsets, towfish) when
    // the recording has no settings file of its own.
    void setNavigation(const NavigationSettings& settings) { m_navigation = settings; }

    // Waits for the running export to end by itself (tests).
    void waitForFinished();

public slots:
    // inFile and outFile are file URLs or local paths; palette 0..7 is the view's
    // colour table, -1 grey. True when an export started.
    bool fexport(QString inFile, QString outFile, int palette);
    bool fisBusy();
    // The file name a save dialog proposes: the recording's name with ".tif".
    QString fsuggestedName(QString inFile);
    // Whether this build can write GeoTIFF files (the button is hidden otherwise).
    bool favailable();
    // Reads the recording's positions on a thread of its own to learn the ground
    // its line covers; sigmeasured follows. A measurement under way is stopped.
    bool fmeasure(QString inFile);
    // The size the last measured line gives at `metres` per pixel: width and
    // height (pixels), megapixels, and whether it can be written ("fits").
    QVariantMap fsizeAt(double metres);

signals:
    // Fraction done, emitted on the export thread; exactly 1.0 at the end of a
    // complete export.
    void sigexportProgress(double inprogress);
    // Once per export that was not stopped: whether the file was written and the
    // text the operator is shown (counts or the reason).
    void sigexportFinished(bool ok, QString inmsg);
    void slantCorrectChanged();
    void resolutionChanged();
    // A measurement ended (queued to the UI thread): the recording's own range
    // resolution, or the reason it cannot be exported.
    void sigmeasured(bool ok, double defaultResolution, QString inmsg);

private:
    GeoTiffLine::Options optionsFor(int palette) const;

    bool m_slantCorrect = false;
    double m_resolution = 0.0;
    NavigationSettings m_navigation;
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
    std::atomic<bool> m_measuring{false};
    std::thread m_measureThread;
    GeoTiffLine::Report m_measured;   // UI thread only
    quint64 m_measureGeneration = 0;  // UI thread only
};

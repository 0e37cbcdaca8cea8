#pragma once
// Keeps the points of interest on disk as they are made, so a crash or a power
// cut loses none: every change of the list rewrites the journal (a POI file,
// replaced whole). While a recording runs the journal lies beside it (line1.DB ->
// line1.POI) and goes with the data; otherwise it is "session.POI" in the
// settings folder. A marker file there names the journal in use until the program
// ends cleanly, so the next start knows a journal was left behind.

#include <QObject>
#include <QString>

class POIImageProvider;

class PoiJournal : public QObject
{
    Q_OBJECT
public:
    PoiJournal(POIImageProvider* store, const QString& settingsDir, QObject* parent = nullptr);

    // Journal beside a recording: the same name with the suffix .POI.
    static QString besideRecording(const QString& recordingPath);
    // Points in a POI file (0 when it is missing or unreadable).
    static int countIn(const QString& poiPath);

    // A recording starts (its first part) or ends (empty): the journal moves there,
    // or back to the settings folder, and holds the list as it is now.
    void setRecording(const QString& recordingPath);
    QString path() const { return m_path; }

    // The journal an earlier run left behind without ending cleanly, with points
    // in it; empty when there is none. Read once at start-up.
    QString leftBehind() const { return m_leftBehind; }

    // The program ends cleanly: the marker goes (the journal itself stays).
    void finish();

signals:
    // Writing the journal failed (once per path, with the reason for the operator).
    void sigWriteFailed(QString inMsg);

private:
    void write();
    void writeMarker();

    POIImageProvider* m_store;
    QString m_settingsDir;
    QString m_path;
    QString m_leftBehind;
    QString m_failedPath;
};

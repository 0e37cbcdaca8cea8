#pragma once
// The replay bar's back end: what the bar shows about the recording being
// replayed (its first and last time, the ping shown and its time, playing or
// not, the speed) and the operator's commands, which it passes to the loader.
// Every value comes from the loader's queued signals; nothing here waits for
// the file.

#include <QObject>
#include <QPointer>
#include <QString>

class FileLoader;

class ReplayControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY stateChanged)
    Q_PROPERTY(double speed READ speed NOTIFY stateChanged)
    Q_PROPERTY(bool indexing READ indexing NOTIFY rangeChanged)
    Q_PROPERTY(double pingCount READ pingCount NOTIFY rangeChanged)
    Q_PROPERTY(double firstTimeMs READ firstTimeMs NOTIFY rangeChanged)
    Q_PROPERTY(double lastTimeMs READ lastTimeMs NOTIFY rangeChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY positionChanged)
    Q_PROPERTY(double ping READ ping NOTIFY positionChanged)
    Q_PROPERTY(double timeMs READ timeMs NOTIFY positionChanged)

public:
    explicit ReplayControl(QObject* parent = nullptr);

    // The loader whose replay this controls (the application object hands it over).
    void setLoader(FileLoader* loader);

    bool active() const { return m_active; }
    bool playing() const { return m_playing; }
    bool atEnd() const { return m_atEnd; }
    double speed() const { return m_speed; }
    bool indexing() const { return m_indexing; }
    double pingCount() const { return double(m_pingCount); }
    double firstTimeMs() const { return double(m_firstUs) / 1000.0; }
    double lastTimeMs() const { return double(m_lastUs) / 1000.0; }
    // From a seek asked for until the replay has carried it out.
    bool seeking() const { return m_seeking; }
    double ping() const { return double(m_ping); }
    double timeMs() const { return double(m_timeUs) / 1000.0; }

    // Replay times before 2000 are not dates: the recording had no reception
    // times, and its pings are counted from 0 by their periods.
    static constexpr double kFirstUtcMs = 946684800000.0;   // 2000-01-01 00:00 UTC
    Q_INVOKABLE static bool fIsUtc(double ms);
    // A replay time as the bar labels it: UTC, "HH:mm:ss" or with the date and
    // tenths ("yyyy-MM-dd HH:mm:ss.z"); time since the first ping ("+HH:mm:ss",
    // "+HH:mm:ss.z") for a recording without times; "--:--:--" for no time.
    Q_INVOKABLE static QString fUtcText(double ms, bool withDate);

public slots:
    // A load started (true) or the replay ended for good (false: another
    // connection, a failed load).
    void setActive(bool on);
    void fPlay();
    void fPause();
    void fTogglePlay();
    // 0: as fast as possible; 1 to 20 times the recording's own pace. Also
    // before the loader is handed over: it then starts with this speed.
    void fSetSpeed(double speed);
    void fSeekTimeMs(double ms);
    void fStep(int pings);

signals:
    void stateChanged();
    void rangeChanged();
    void positionChanged();

private:
    void onState(bool playing, double speed, bool atEnd);
    void onIndex(qint64 pings, qint64 firstUs, qint64 lastUs, bool whole);
    void onPosition(qint64 ping, qint64 timeUs);
    void onSought();

    QPointer<FileLoader> m_loader;
    bool m_active = false;
    bool m_playing = false;
    bool m_atEnd = false;
    double m_speed = 0.0;
    bool m_speedChosen = false;   // fSetSpeed() called before there was a loader
    bool m_indexing = false;
    qint64 m_pingCount = 0;
    qint64 m_firstUs = 0;
    qint64 m_lastUs = 0;
    bool m_seeking = false;
    qint64 m_ping = -1;
    qint64 m_timeUs = 0;
};

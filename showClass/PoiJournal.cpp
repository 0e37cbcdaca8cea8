#include "showClass/PoiJournal.h"

#include "showClass/POIImageProvider.h"
#include "showClass/PoiFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcPoiJournal, "oq.poi.journal")

namespace {

const char* const kMarker = "poi-journal.open";
const char* const kSessionJournal = "session.POI";

} // namespace

PoiJournal::PoiJournal(POIImageProvider* store, const QString& settingsDir, QObject* parent)
    : QObject(parent), m_store(store), m_settingsDir(settingsDir)
{
    QFile marker(QDir(m_settingsDir).filePath(QString::fromLatin1(kMarker)));
    if (marker.open(QIODevice::ReadOnly)) {
        const QString earlier = QString::fromUtf8(marker.readAll()).trimmed();
        if (countIn(earlier) > 0)
            m_leftBehind = earlier;
    }
    m_path = QDir(m_settingsDir).filePath(QString::fromLatin1(kSessionJournal));
    // The earlier run's session journal is read (or not) before this run's list
    // overwrites it: it only changes with the first point of this run.
    if (m_store)
        connect(m_store, &POIImageProvider::sigUpdatePois, this, &PoiJournal::write);
    if (m_leftBehind.isEmpty())
        writeMarker();
}

QString PoiJournal::besideRecording(const QString& recordingPath)
{
    const QFileInfo f(recordingPath);
    return f.dir().filePath(f.completeBaseName() + QStringLiteral(".POI"));
}

int PoiJournal::countIn(const QString& poiPath)
{
    if (poiPath.isEmpty() || !QFileInfo::exists(poiPath))
        return 0;
    QList<PoiRecord> pois;
    PoiFile::read(poiPath, pois);
    return int(pois.size());
}

void PoiJournal::setRecording(const QString& recordingPath)
{
    m_path = recordingPath.isEmpty() ? QDir(m_settingsDir).filePath(QString::fromLatin1(kSessionJournal))
                                     : besideRecording(recordingPath);
    m_leftBehind.clear();
    writeMarker();
    if (m_store && m_store->fGetPoiCount() > 0)
        write();
}

void PoiJournal::write()
{
    if (!m_store)
        return;
    // An empty list has nothing to keep: it neither makes a journal nor replaces
    // one an earlier run left (still to be offered); it does empty an existing
    // journal of this run (the operator cleared the points).
    if (m_store->fGetPoiCount() == 0 && (!m_leftBehind.isEmpty() || !QFileInfo::exists(m_path)))
        return;
    if (!m_leftBehind.isEmpty()) {
        // The first change of this run: the earlier journal has been offered.
        m_leftBehind.clear();
        writeMarker();
    }
    if (PoiFile::write(m_store->pois(), m_path)) {
        m_failedPath.clear();
        return;
    }
    if (m_failedPath != m_path) {
        m_failedPath = m_path;
        emit sigWriteFailed(tr("无法写入POI日志：") + m_path);
    }
}

void PoiJournal::writeMarker()
{
    if (m_settingsDir.isEmpty())
        return;
    QDir().mkpath(m_settingsDir);
    QSaveFile marker(QDir(m_settingsDir).filePath(QString::fromLatin1(kMarker)));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(m_path.toUtf8()) < 0 || !marker.commit())
        qCWarning(lcPoiJournal).noquote() << "无法写入POI日志标记：" << m_settingsDir;
}

void PoiJournal::finish()
{
    QFile::remove(QDir(m_settingsDir).filePath(QString::fromLatin1(kMarker)));
}

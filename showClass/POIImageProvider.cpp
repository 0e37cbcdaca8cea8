/*
 * Keeps the list of marked points, draws their thumbnails for Qt Quick, groups them into objects
 * and writes them out as point files, PNGs and target reports. Qt Quick may call requestImage from
 * another thread, so writes to the list and the palette take m_lock, and a thumbnail is drawn
 * under it. Changes to the list's membership or grouping then go through refreshModel, which
 * regroups the points and updates the model, and listeners are told by signals after the lock is
 * released. Reports are written by one worker thread at a time from copies, and its results come
 * back to this object's thread.
 */
#include "showClass/POIImageProvider.h"

#include "processClass/SafeFile.h"
#include "showClass/PoiFile.h"
#include "showClass/PoiThumbnail.h"
#include "survey/TargetReport.h"

#include <QDateTime>
#include <limits>
#include <QBuffer>
#include <cmath>
#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <cstring>

Q_LOGGING_CATEGORY(lcPoi, "oq.poi")

POIImageProvider::POIImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image), m_model(new PoiModel(this))
{
}

// Waiting also covers the worker's use of this as the target of its result call.
POIImageProvider::~POIImageProvider()
{
    // A report still being written finishes first: its thread must not outlive us.
    if (m_exportThread)
        m_exportThread->wait();
}

// The id and state the caller filled in are overwritten; a non-zero markedMs is kept, so a point
// that already has its time does not get the current one.
int POIImageProvider::addPoi(PoiRecord poi)
{
    poi.id = m_nextId++;
    poi.state = 2;
    if (poi.markedMs == 0)
        poi.markedMs = QDateTime::currentMSecsSinceEpoch();
    // Read before the move below, after which poi must not be relied on.
    const int id = poi.id;
    {
        QMutexLocker guard(&m_lock);
        m_pois.append(std::move(poi));
    }
    refreshModel();
    emit sigUpdatePois();
    return id;
}

// An unknown id changes nothing and sends no signal. A removed id is not given out again until the
// list is cleared or replaced.
void POIImageProvider::removePoi(int id)
{
    for (qsizetype i = 0; i < m_pois.size(); ++i) {
        if (m_pois[i].id == id) {
            {
                QMutexLocker guard(&m_lock);
                // The index is no longer good for walking on after this, which is why the method
                // returns from inside the loop.
                m_pois.removeAt(i);
            }
            refreshModel();
            emit sigUpdatePois();
            return;
        }
    }
}

// Takes no lock itself: a caller that may run on another thread must hold m_lock, as
// thumbnailImage does. The pointer leads into m_pois and must not be kept across a change of the
// list.
const PoiRecord* POIImageProvider::findPoi(int id) const
{
    for (const PoiRecord& p : m_pois)
        if (p.id == id)
            return &p;
    return nullptr;
}

QImage POIImageProvider::placeholder()
{
    // Each index maps to the grey of the same value, so the fill with 64 shows as RGB 64, 64, 64.
    QImage img(640, 480, QImage::Format_Indexed8);
    QList<QRgb> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = qRgb(i, i, i);
    img.setColorTable(grey);
    img.fill(64);
    return img;
}

QImage POIImageProvider::thumbnailOf(const PoiRecord& poi, int palette)
{
    return PoiThumbnail::of(poi, palette);
}

QImage POIImageProvider::thumbnailImage(int id) const
{
    QImage img;
    {
        // The image is a deep copy, made before the lock is let go.
        QMutexLocker guard(&m_lock);
        const PoiRecord* p = findPoi(id);
        if (p)
            img = thumbnailOf(*p, m_colorTable);
    }
    // An unknown id and a point whose thumbnail comes out null both end here with the grey
    // picture, so callers cannot tell them apart by the image.
    return img.isNull() ? placeholder() : img;
}

QImage POIImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The whole id must be a number: "7" gives point 7, while "7?2" fails to convert, reads as 0
    // and gives the placeholder.
    Q_UNUSED(size)
    Q_UNUSED(requestedSize)
    // A non-numeric id reads as 0, which the counter never gives out.
    return thumbnailImage(id.toInt());
}

bool POIImageProvider::fSavePoiToBinaryFile(QUrl inUrl)
{
    const QString path = inUrl.toLocalFile();
    QString why;
    const bool ok = PoiFile::write(m_pois, path, &why);
    qCDebug(lcPoi) << "保存poi 文件：" << path << (ok ? "成功" : "失败");
    if (!ok)
        emit sigTipsCMD(tr("POI 文件保存失败：%1").arg(why));
    return ok;
}

void POIImageProvider::fReadPoiToBinaryFile(QUrl inUrl, bool inIsReplace)
{
    QList<PoiRecord> read;
    QString why;
    const bool complete = PoiFile::read(inUrl.toLocalFile(), read, &why);
    if (!complete) {
        qCWarning(lcPoi) << "poi 文件读取不完整，已读取" << read.size() << "个";
        // The points read before the fault are kept; the operator learns why the rest are not.
        emit sigTipsCMD(tr("POI 文件读取不完整：%1；已读取 %2 个点").arg(why).arg(read.size()));
    }
    // fClearPoi takes m_lock itself, so it runs before the guard below. It also sets m_nextId back
    // to 1, from where the loop raises it past the ids read.
    if (inIsReplace)
        fClearPoi();
    {
        QMutexLocker guard(&m_lock);
        // Replacing keeps the file's ids where they are unique; a repeated (or
        // unusable) one gets a new id, so every operation by id finds one point.
        // The next id is then past every id in the list.
        QSet<int> taken;
        int highest = 0;
        // The highest id is found before any is replaced, so that a new id cannot collide with one
        // that comes later in the file. With ids 5, 5, 0, 9 the highest is 9: the first 5 stays,
        // the second becomes 10, the 0 becomes 11, the 9 stays, and the next id is 12.
        if (inIsReplace) {
            for (const PoiRecord& p : read)
                if (p.id > 0)
                    highest = std::max(highest, p.id);
        }
        for (PoiRecord& p : read) {
            if (inIsReplace) {
                if (p.id <= 0 || taken.contains(p.id))
                    p.id = highest < std::numeric_limits<int>::max() ? ++highest : -1;
                taken.insert(p.id);
                m_nextId = std::max(m_nextId, highest + 1);
            } else {
                // When adding to the list the file's ids are dropped, since they may already
                // belong to points here.
                p.id = m_nextId++;
            }
            m_pois.append(std::move(p));
        }
    }
    refreshModel();
    emit sigUpdatePois();
}

// An invalid value leaves the palette as it was. No signal is sent: the new palette shows when a
// thumbnail is next requested, and an export already running keeps the one it copied.
void POIImageProvider::fSetColorTable(ColorTable::colorName inColorTable)
{
    if (!ColorTable::isValid(int(inColorTable))) {
        qCWarning(lcPoi) << "无效的颜色表：" << int(inColorTable);
        return;
    }
    QMutexLocker guard(&m_lock);
    m_colorTable = inColorTable;
}

void POIImageProvider::unbindAll()
{
    {
        QMutexLocker guard(&m_lock);
        for (PoiRecord& p : m_pois)
            p.bound = 0;
    }
    emit sigUpdatePois();
}

void POIImageProvider::fClearPoi()
{
    {
        QMutexLocker guard(&m_lock);
        m_pois.clear();
    }
    refreshModel();
    // Ids start over, so an id held from before the clearing may later name a different point.
    m_nextId = 1;
    emit sigUpdatePois();
}

QString POIImageProvider::fPngNameFor(int inId) const
{
    // Dashes in the time keep the name valid on Windows, where a file name may not hold a colon.
    return QStringLiteral("POI_%1_%2.PNG")
        .arg(inId)
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
}

// An empty URL means that no recording is set or that its folder no longer exists.
QUrl POIImageProvider::fRecordingFolder() const
{
    if (m_recordingFile.isEmpty())
        return QUrl();
    const QFileInfo folder(QFileInfo(m_recordingFile).absolutePath());
    return folder.isDir() ? QUrl::fromLocalFile(folder.absoluteFilePath()) : QUrl();
}

bool POIImageProvider::fSavePoiToPng(int inId, QUrl inFile)
{
    // Checked first because thumbnailImage answers an unknown id with the placeholder, which would
    // otherwise be saved as if it were the point's picture.
    if (!findPoi(inId))
        return false;
    // A plain path without a scheme is not a local-file URL, so its text is taken as it stands.
    const QString file = inFile.isLocalFile() ? inFile.toLocalFile() : inFile.toString();
    if (file.isEmpty())
        return false;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Encoded in memory, then written under a name of its own and renamed.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    // If the encoding fails, the write is not tried and why stays empty; the failure tip then
    // leaves out the bracketed reason.
    if (thumbnailImage(inId).save(&buffer, "PNG") && SafeFile::write(absolute, png, &why)) {
        emit sigTipsCMD(tr("POI 图片已保存：") + absolute);
        return true;
    }
    emit sigTipsCMD(tr("POI 图片保存失败：") + absolute + (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
    return false;
}

int POIImageProvider::poiIdAt(int index) const
{
    return (index >= 0 && index < m_pois.size()) ? m_pois.at(index).id : -1;
}

QGeoCoordinate POIImageProvider::fGetCoord(int inId) const
{
    const PoiRecord* p = findPoi(inId);
    return p ? QGeoCoordinate(p->latitude, p->longitude) : QGeoCoordinate();
}

// Must follow any change of list membership or order, because m_objects refers to points by their
// index in m_pois. The grouping comes first since the model is handed it, and the revision is
// raised before the signal so that listeners read the new number. Callers release m_lock before
// calling.
void POIImageProvider::refreshModel()
{
    m_objects = ContactObjects::group(m_pois, m_groupDistance);
    m_model->refresh(m_pois, &m_objects);
    ++m_objectsRevision;
    emit objectsChanged();
}

QVariantMap POIImageProvider::fGetObjectInfo(int inObject) const
{
    // Objects are numbered from 1 for callers: object 1 is element 0 of both objects and status.
    if (inObject < 1 || size_t(inObject) > m_objects.objects.size())
        return {};
    const ContactGrouping::Object& o = m_objects.objects[size_t(inObject - 1)];
    const ContactObjects::Names names = ContactObjects::namesOf(m_pois, o);
    if (names.ids.isEmpty())
        return {};
    return {{QStringLiteral("status"), ContactObjects::statusName(m_objects.status[size_t(inObject - 1)])},
            {QStringLiteral("observations"), int(o.observations.size())},
            {QStringLiteral("ids"), names.ids},
            {QStringLiteral("lines"), names.lines},
            {QStringLiteral("latitude"), o.latitude},
            {QStringLiteral("longitude"), o.longitude},
            {QStringLiteral("spread"), o.spread}};
}

// Confirming or splitting works on a separate list of observations, where entry i stands for
// m_pois[i]. The resulting groupId is copied back for the object's own members, and regrouping
// then applies it. Object numbers held by a caller may mean something else afterwards.
bool POIImageProvider::decide(int object, bool confirm)
{
    if (object < 1 || size_t(object) > m_objects.objects.size())
        return false;
    const ContactGrouping::Object o = m_objects.objects[size_t(object - 1)];
    for (int i : o.observations)
        if (i < 0 || i >= m_pois.size())
            return false;   // the objects are of an older list (cannot be: every change regroups)
    std::vector<ContactGrouping::Observation> observations = ContactObjects::observationsOf(m_pois);
    if (confirm)
        ContactGrouping::confirm(observations, o);
    else
        ContactGrouping::split(observations, o);
    QStringList ids;
    {
        QMutexLocker guard(&m_lock);
        for (int i : o.observations) {
            m_pois[i].groupId = observations[size_t(i)].groupId;
            ids << QString::number(m_pois[i].id);
        }
    }
    qCDebug(lcPoi) << (confirm ? "确认为同一目标" : "拆分目标") << ids;
    refreshModel();
    emit sigTipsCMD(confirm ? tr("已确认为同一目标：%1").arg(ids.join(QStringLiteral(", ")))
                            : tr("已拆分为各自的目标：%1").arg(ids.join(QStringLiteral(", "))));
    return true;
}

bool POIImageProvider::fConfirmObject(int inObject)
{
    return decide(inObject, true);
}

bool POIImageProvider::fSplitObject(int inObject)
{
    return decide(inObject, false);
}

QString POIImageProvider::fGetPoiNotes(int inId) const
{
    const PoiRecord* p = findPoi(inId);
    return p ? p->notes : QString();
}

// The time goes out as a double, the number type of JavaScript, which holds whole numbers exactly
// up to 2^53 and so has ample room for milliseconds.
QVariantMap POIImageProvider::fGetPoiInfo(int inId) const
{
    QMutexLocker guard(&m_lock);
    for (const PoiRecord& p : m_pois)
        if (p.id == inId)
            return {{QStringLiteral("markedMs"), double(p.markedMs)},
                    {QStringLiteral("width"), p.thumbWidth()},
                    {QStringLiteral("height"), p.thumbHeight()},
                    // A contact's figures (ground metres, NaN while unknown).
                    {QStringLiteral("contact"), p.isContact()},
                    {QStringLiteral("lengthM"), p.length},
                    {QStringLiteral("widthM"), p.width},
                    {QStringLiteral("heightM"), p.height},
                    {QStringLiteral("shadowM"), p.shadowLength},
                    {QStringLiteral("line"), p.line},
                    {QStringLiteral("channel"), int(p.channel)}};
    return {};
}

// Changes the text in place without regrouping or signalling; an unknown id is ignored.
void POIImageProvider::fSetPoiNotes(int inId, const QString& inNotes)
{
    QMutexLocker guard(&m_lock);
    for (PoiRecord& p : m_pois) {
        if (p.id == inId) {
            p.notes = inNotes;
            return;
        }
    }
}

void POIImageProvider::fExportTargets(QUrl inUrl, int inFilterIndex)
{
    // A non-null m_exportThread is the mark of a running export; it is cleared in the finished
    // handler below.
    if (m_exportThread) {
        emit sigTipsCMD(tr("目标报告正在导出，请稍候"));
        return;
    }
    QString path = inUrl.toLocalFile();
    TargetReport::Format format;
    // A name whose format is not recognised gets a suffix by filter position: "targets" with index
    // 3 becomes "targets.csv", and an index of -1 or 6 falls back to ".kml". The order of
    // kSuffixes must therefore match the filters the caller offers.
    if (!TargetReport::formatOf(path, format)) {
        static const char* const kSuffixes[] = {".kml", ".kmz", ".geojson", ".csv", ".html", ".pdf"};
        constexpr int kCount = int(sizeof kSuffixes / sizeof *kSuffixes);
        path += QLatin1String(kSuffixes[inFilterIndex >= 0 && inFilterIndex < kCount ? inFilterIndex : 0]);
        TargetReport::formatOf(path, format);
    }
    // The worker gets copies: the list may change while it writes (the thumbnails
    // are shared, not copied, until then).
    const QList<PoiRecord> pois = m_pois;
    TargetReport::Options options;
    options.palette = m_colorTable;
    options.coordinates = m_coordinates;
    options.groupDistance = m_groupDistance;
    m_exportThread = QThread::create([this, pois, format, path, options] {
        QString why;
        const bool ok = TargetReport::write(pois, format, path, options, &why);
        // Called from the worker, this is queued to the provider's thread, so the signals are
        // emitted there. It is queued ahead of the finished handler: a new export requested
        // directly from a sigTargetsExported handler still finds m_exportThread set and is
        // refused.
        QMetaObject::invokeMethod(this, [this, ok, path, why] {
            const QString absolute = QFileInfo(path).absoluteFilePath();
            qCDebug(lcPoi) << "目标报告导出" << absolute << (ok ? "成功" : "失败") << why;
            emit sigTipsCMD(ok ? tr("目标报告已导出：") + absolute : tr("目标报告导出失败：") + why);
            emit sigTargetsExported(ok, absolute);
        });
    });
    connect(m_exportThread, &QThread::finished, this, [this] {
        m_exportThread->deleteLater();
        m_exportThread = nullptr;
        emit targetExportRunningChanged();
    });
    // Started after the connection is made, so that even a very short export cannot finish
    // unnoticed.
    m_exportThread->start();
    emit targetExportRunningChanged();
}

QString POIImageProvider::coordinateFormat() const
{
    return ContactFields::styleName(m_coordinates);
}

void POIImageProvider::setCoordinateFormat(const QString& format)
{
    ContactFields::CoordinateStyle style;
    if (!ContactFields::styleOf(format, style)) {
        qCWarning(lcPoi) << "未知的坐标格式" << format;
        return;
    }
    if (style == m_coordinates)
        return;
    // Used by fCoordinateText and by the next export; a running one has its own copy of the style.
    m_coordinates = style;
    emit coordinateFormatChanged();
}

QString POIImageProvider::fCoordinateText(double inValue, bool inLatitude) const
{
    return inLatitude ? ContactFields::latitudeText(inValue, m_coordinates)
                      : ContactFields::longitudeText(inValue, m_coordinates);
}

void POIImageProvider::setGroupDistance(double metres)
{
    // Written as a negated comparison so that NaN is refused too. Accepted distances lie above 0
    // and go up to 1000 inclusive.
    if (!(metres > 0.0) || metres > 1000.0) {
        qCWarning(lcPoi) << "合并距离无效" << metres;
        return;
    }
    // The tolerance is relative: at 10 a difference of up to 1e-11 counts as unchanged, which
    // spares a regrouping and a signal.
    if (std::abs(metres - m_groupDistance) <= 1e-12 * std::abs(metres))
        return;
    m_groupDistance = metres;
    // Regrouped before the signal, so listeners of groupDistanceChanged already find the objects
    // of the new distance.
    refreshModel();
    emit groupDistanceChanged();
}

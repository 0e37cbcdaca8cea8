#pragma once
// Owner of the points of interest: the list, its model for the UI, the thumbnail
// image provider ("image://cPOIImageProvider/<id>"), POI files and PNG export.

#include "showClass/ColorTable.h"
#include "showClass/PoiModel.h"
#include "showClass/PoiRecord.h"
#include "survey/ContactFields.h"
#include "survey/ContactObjects.h"

#include <QGeoCoordinate>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QQuickImageProvider>
#include <QUrl>
#include <QVariantMap>

class POIImageProvider : public QQuickImageProvider
{
    Q_OBJECT
    Q_PROPERTY(PoiModel* poiModel READ poiModel CONSTANT)
    Q_PROPERTY(int poiCount READ fGetPoiCount NOTIFY sigUpdatePois)
    Q_PROPERTY(bool targetExportRunning READ targetExportRunning NOTIFY targetExportRunningChanged)
    // How positions are written for people, the operator's choice kept in the
    // settings file ("display/coordinateFormat"): "decimal" or "dm" (degrees and
    // minutes). The window's position texts and the HTML and PDF reports follow it.
    Q_PROPERTY(QString coordinateFormat READ coordinateFormat WRITE setCoordinateFormat NOTIFY coordinateFormatChanged)
    // Counts the changes of the objects (fGetObjectInfo): the list's object
    // headers outlive a model reset that keeps their number, and bind to it.
    Q_PROPERTY(int objectsRevision READ objectsRevision NOTIFY objectsChanged)
    // Contacts of different lines closer than this (m) are offered as one object
    // (the POI settings' "poi/groupDistance"); the list and the reports use it.
    Q_PROPERTY(double groupDistance READ groupDistance WRITE setGroupDistance NOTIFY groupDistanceChanged)
public:
    POIImageProvider();
    ~POIImageProvider() override;

    PoiModel* poiModel() const { return m_model; }

    // For the scan display manager.
    int addPoi(PoiRecord poi);          // returns the id given
    void removePoi(int id);
    // The waterfall the points were marked in is gone (a recording loaded): they
    // stay in the list, with no place in the new data.
    void unbindAll();
    const QList<PoiRecord>& pois() const { return m_pois; }
    const PoiRecord* findPoi(int id) const;
    int nextId() const { return m_nextId; }
    ColorTable::colorName colorTable() const { return m_colorTable; }

    // The thumbnail as an independent 8-bit indexed image in the current colour
    // table; the grey placeholder when there is no such POI or it has no pixels.
    QImage thumbnailImage(int id) const;
    // A record's thumbnail as an 8-bit indexed image in a palette; a null image
    // when the record holds no pixels.
    static QImage thumbnailOf(const PoiRecord& poi, int palette);

    // Runs on Qt's image-reader thread for asynchronous images: it reads the list
    // and the colour table under m_lock, which every change of them takes too.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The recording being made or replayed (a local path): a point's PNG is
    // offered beside it.
    void setRecordingFile(const QString& path) { m_recordingFile = path; }

    // True when the file was written whole.
    Q_INVOKABLE bool fSavePoiToBinaryFile(QUrl inUrl);
    Q_INVOKABLE void fReadPoiToBinaryFile(QUrl inUrl, bool inIsReplace);
    Q_INVOKABLE int fGetPoiCount() const { return int(m_pois.size()); }
    Q_INVOKABLE void fSetColorTable(ColorTable::colorName inColorTable);
    Q_INVOKABLE void fClearPoi();
    // Writes the point's thumbnail as a PNG to the URL's file (the operator
    // chose it in a save dialog); the outcome is told as a tip. False when there
    // is no such point or the file could not be written (an older file is kept).
    Q_INVOKABLE bool fSavePoiToPng(int inId, QUrl inFile);
    // The name a point's PNG is offered under: POI_<id>_<date>_<time>.PNG.
    Q_INVOKABLE QString fPngNameFor(int inId) const;
    // The folder of the recording being made or replayed; empty when there is
    // none (or it is gone): the dialogs' own folder applies then.
    Q_INVOKABLE QUrl fRecordingFolder() const;
    Q_INVOKABLE int poiIdAt(int index) const;
    Q_INVOKABLE QGeoCoordinate fGetCoord(int inId) const;
    // The operator's notes on the first point with that id (empty when none).
    Q_INVOKABLE QString fGetPoiNotes(int inId) const;
    // The point's marking time (UTC ms since 1970, 0 unknown) and picture size,
    // as {"markedMs", "width", "height"}; empty for an unknown id.
    Q_INVOKABLE QVariantMap fGetPoiInfo(int inId) const;
    Q_INVOKABLE void fSetPoiNotes(int inId, const QString& inNotes);
    // Writes the target report of the list as it is now to the URL's file, on a
    // worker thread; the file's suffix names the format (kml, kmz, geojson, csv,
    // html, pdf), else the save dialog's filter `inFilterIndex` (same order) adds
    // its suffix.
    // The outcome arrives as a tip and as sigTargetsExported.
    Q_INVOKABLE void fExportTargets(QUrl inUrl, int inFilterIndex);
    bool targetExportRunning() const { return m_exportThread != nullptr; }
    QString coordinateFormat() const;
    // An unknown name is refused (the format stays as it was).
    void setCoordinateFormat(const QString& format);
    // A latitude or longitude as the operator chose to read them; "" when not finite.
    Q_INVOKABLE QString fCoordinateText(double inValue, bool inLatitude) const;

    // The contacts as objects on the seabed (ContactObjects, recomputed with every
    // change of the list): object `inObject` (1-based, the model's "modelObject")
    // as {"status": confirmed|offered|split|single, "observations", "ids" (text),
    // "lines" (text), "latitude", "longitude" (merged, NaN without position),
    // "spread" (m)}; empty for no such object.
    Q_INVOKABLE QVariantMap fGetObjectInfo(int inObject) const;
    // The operator's decision on an offered (or confirmed) object, kept in the
    // contacts' group ids and so in the POI file: confirm makes its contacts one
    // object, split makes each of them an object of its own, never offered again.
    Q_INVOKABLE bool fConfirmObject(int inObject);
    Q_INVOKABLE bool fSplitObject(int inObject);
    const ContactObjects::Grouping& objects() const { return m_objects; }
    int objectsRevision() const { return m_objectsRevision; }
    double groupDistance() const { return m_groupDistance; }
    // A distance that is not above 0 (or beyond 1000 m) is refused.
    void setGroupDistance(double metres);

signals:
    void sigUpdatePois();
    // Operator tips (PNG export outcome); the application forwards them to the
    // information centre's footer tips.
    void sigTipsCMD(QString inMsg);
    void sigTargetsExported(bool ok, QString path);
    void targetExportRunningChanged();
    void coordinateFormatChanged();
    void objectsChanged();
    void groupDistanceChanged();

private:
    void refreshModel();
    bool decide(int object, bool confirm);
    static QImage placeholder();

    // Changed on the UI thread only, under m_lock; the UI thread reads them without it.
    mutable QMutex m_lock;
    QList<PoiRecord> m_pois;
    int m_nextId = 1;
    ColorTable::colorName m_colorTable = ColorTable::Orange;
    PoiModel* m_model;
    QString m_recordingFile;
    QPointer<QThread> m_exportThread;   // the target report being written, if any
    ContactFields::CoordinateStyle m_coordinates = ContactFields::CoordinateStyle::Decimal;
    ContactObjects::Grouping m_objects;   // of m_pois, as the model shows them
    int m_objectsRevision = 0;
    double m_groupDistance = ContactGrouping::Options().distance;
};

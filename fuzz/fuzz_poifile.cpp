// POI file reader on arbitrary bytes, then every read thumbnail through the image
// provider's conversion and the points through the target report (GeoJSON with
// its PNG thumbnails, CSV): no crash, no read outside a record; written back, the
// points read again completely.
#include "FuzzDeep.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiFile.h"
#include "survey/TargetReport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("oq.*=false"));
        return true;
    }();
    (void)once;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<PoiRecord> pois;
    PoiFile::read(buffer, QStringLiteral("fuzz"), pois);
    if (!pois.isEmpty()) {
        fuzzdeep::reached();   // points read: thumbnails and the report
        POIImageProvider store;
        for (PoiRecord& p : pois)
            store.addPoi(p);
        for (const PoiRecord& p : store.pois()) {
            const QImage img = store.thumbnailImage(p.id);
            (void)img;
        }
        static QTemporaryDir dir;
        QString why;
        TargetReport::write(pois, TargetReport::Format::GeoJson, dir.filePath(QStringLiteral("r.geojson")), 1, &why);
        TargetReport::write(pois, TargetReport::Format::Csv, dir.filePath(QStringLiteral("r.csv")), 1, &why);
        // What was read is written back whole (contacts too) and reads again completely.
        const QString again = dir.filePath(QStringLiteral("again.POI"));
        if (PoiFile::write(pois, again)) {
            QList<PoiRecord> back;
            if (!PoiFile::read(again, back) || back.size() != pois.size())
                __builtin_trap();
        }
    }
    return 0;
}

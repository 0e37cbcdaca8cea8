#include "showClass/PoiFile.h"

#include "processClass/SafeFile.h"
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <cstring>

Q_LOGGING_CATEGORY(lcPoiFile, "oq.poi.file")

namespace PoiFile {

namespace {

constexpr char kMagic[4] = {'P', 'O', 'I', '\0'};
constexpr uint16_t kPoiRecordType = 1;
constexpr uint16_t kNoteRecordType = 3;

template <typename T>
void put(QByteArray& b, int offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}

template <typename T>
T get(const char* p, int offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

QByteArray fileHeader(uint32_t fileSize)
{
    QByteArray h(kHeaderSize, '\0');
    std::memcpy(h.data(), kMagic, 4);
    std::memcpy(h.data() + 4, "1.0.0", 5);
    put<uint16_t>(h, 20, kHeaderSize);
    put<uint32_t>(h, 22, fileSize);
    put<int64_t>(h, 26, QDateTime::currentMSecsSinceEpoch());
    return h;
}

} // namespace

bool write(const QList<PoiRecord>& pois, const QString& path, QString* error)
{
    qCDebug(lcPoiFile) << "保存poi 文件名：" << path;
    // The whole file is made in memory (thumbnails are small) and written in one go.
    QByteArray f = fileHeader(0);
    for (const PoiRecord& p : pois) {
        // Only pixels that are really there are written; a thumbnail whose buffer is
        // shorter than its stated size is stored without image.
        const uint32_t w = uint32_t(p.thumbWidth());
        const uint32_t h = uint32_t(p.thumbHeight());
        const uint32_t imageBytes = p.hasPixels() ? w * h : 0;
        QByteArray rec(kRecordHeaderSize + kBodySize, '\0');
        put<uint16_t>(rec, 0, kPoiRecordType);
        put<uint16_t>(rec, 2, kRecordHeaderSize);
        put<uint32_t>(rec, 4, kBodySize + imageBytes);
        put<uint16_t>(rec, 8, 1);
        const int b = kRecordHeaderSize;
        put<int32_t>(rec, b + 0, p.id);
        put<uint32_t>(rec, b + 4, p.state);
        put<double>(rec, b + 8, p.acrossTrack);
        put<double>(rec, b + 16, p.pathOffset);
        put<double>(rec, b + 24, p.longitude);
        put<double>(rec, b + 32, p.latitude);
        put<double>(rec, b + 40, p.viewTopPath);
        put<double>(rec, b + 48, p.viewPan);
        put<double>(rec, b + 56, p.viewScale);
        put<uint32_t>(rec, b + 64, w);
        put<uint32_t>(rec, b + 68, h);
        put<uint32_t>(rec, b + 72, imageBytes);
        f += rec;
        if (imageBytes)
            f.append(p.image.constData(), qsizetype(imageBytes));
        if (p.markedMs != 0 || !p.notes.isEmpty()) {
            const QByteArray notes = p.notes.toUtf8().left(kMaxNotesBytes);
            QByteArray note(kRecordHeaderSize + kNoteBodySize, '\0');
            put<uint16_t>(note, 0, kNoteRecordType);
            put<uint16_t>(note, 2, kRecordHeaderSize);
            put<uint32_t>(note, 4, uint32_t(kNoteBodySize + notes.size()));
            put<uint16_t>(note, 8, 1);
            put<int32_t>(note, b + 0, p.id);
            put<int64_t>(note, b + 4, p.markedMs);
            put<uint32_t>(note, b + 12, uint32_t(notes.size()));
            f += note + notes;
        }
    }
    f.replace(0, kHeaderSize, fileHeader(uint32_t(f.size())));
    QString why;
    if (!SafeFile::write(path, f, &why)) {
        qCWarning(lcPoiFile) << "写入 poi 文件失败：" << why;
        if (error)
            *error = why;
        return false;
    }
    return true;
}

bool read(const QString& path, QList<PoiRecord>& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcPoiFile) << "无法打开 poi 文件：" << path << f.errorString();
        return false;
    }
    qCDebug(lcPoiFile) << "读取poi 文件名：" << path;
    return read(f, path, out);
}

bool read(QIODevice& f, const QString& path, QList<PoiRecord>& out)
{
    const QByteArray header = f.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), kMagic, 4) != 0) {
        qCWarning(lcPoiFile) << "poi 文件头无效：" << path;
        return false;
    }
    const qint64 fileSize = f.size();
    for (;;) {
        const QByteArray rh = f.read(kRecordHeaderSize);
        if (rh.size() < kRecordHeaderSize)
            return true;
        const uint16_t type = get<uint16_t>(rh.constData(), 0);
        const uint32_t bodySize = get<uint32_t>(rh.constData(), 4);
        if (type == kNoteRecordType && bodySize >= uint32_t(kNoteBodySize)
            && bodySize <= uint32_t(kNoteBodySize + kMaxNotesBytes) && qint64(bodySize) <= fileSize - f.pos()) {
            // Time and notes of the POI just read; a note that does not match it is
            // passed over, it never fails the file.
            const QByteArray body = f.read(bodySize);
            if (body.size() != qsizetype(bodySize))
                return true;
            const char* b = body.constData();
            const uint32_t notesBytes = get<uint32_t>(b, 12);
            if (!out.isEmpty() && out.last().id == get<int32_t>(b, 0) && notesBytes <= bodySize - kNoteBodySize) {
                out.last().markedMs = get<int64_t>(b, 4);
                out.last().notes = QString::fromUtf8(b + kNoteBodySize, qsizetype(notesBytes));
            }
            continue;
        }
        if (type != kPoiRecordType) {
            // Unknown record kind: skip its body. Past the end there is nothing more.
            const qint64 next = f.pos() + qint64(bodySize);
            if (next >= fileSize)
                return true;
            if (!f.seek(next))
                return false;
            continue;
        }
        const QByteArray body = f.read(kBodySize);
        if (body.size() < kBodySize) {
            qCWarning(lcPoiFile) << "poi 记录不完整：" << path << "位置" << f.pos();
            return false;
        }
        const char* b = body.constData();
        PoiRecord p;
        p.bound = 0;
        p.id = get<int32_t>(b, 0);
        p.state = uint8_t(get<uint32_t>(b, 4));
        p.acrossTrack = get<double>(b, 8);
        p.pathOffset = get<double>(b, 16);
        p.longitude = get<double>(b, 24);
        p.latitude = get<double>(b, 32);
        p.viewTopPath = get<double>(b, 40);
        p.viewPan = get<double>(b, 48);
        p.viewScale = get<double>(b, 56);
        const uint32_t w = get<uint32_t>(b, 64);
        const uint32_t h = get<uint32_t>(b, 68);
        const uint32_t imageBytes = get<uint32_t>(b, 72);
        p.imageWidth = w;
        p.imageHeight = h;
        if (imageBytes != 0) {
            // The count must describe the thumbnail and fit in what is left of the
            // file; otherwise the record is treated as cut, and nothing is allocated
            // on the word of the file alone.
            const quint64 expected = quint64(w) * quint64(h);
            const qint64 left = fileSize - f.pos();
            if (expected != imageBytes || qint64(imageBytes) > left) {
                qCWarning(lcPoiFile) << "poi 缩略图大小无效：" << path << "id" << p.id << w << "x" << h
                                     << "字节" << imageBytes;
                return false;
            }
            p.image = f.read(imageBytes);
            if (p.image.size() != qsizetype(imageBytes)) {
                qCWarning(lcPoiFile) << "poi 缩略图不完整：" << path << "id" << p.id;
                return false;
            }
        }
        out.append(std::move(p));
    }
}

} // namespace PoiFile

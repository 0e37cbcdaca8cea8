/*
 * Turns a list of points into one binary file and back: a file header, then for each point a point
 * record, optionally followed by a note record and a contact record. Each record begins with a
 * small header giving its type and body size, which lets the reader step over kinds it doesn't
 * know. Note and contact records carry the id of their point and are matched against the point
 * read last, so they must stand after it and before the next one. Writing builds everything in
 * memory before the file is touched; reading checks stored sizes before using them and reports the
 * reason for a refusal.
 */
#include "showClass/PoiFile.h"

#include "processClass/SafeFile.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcPoiFile, "oq.poi.file")

namespace PoiFile {

namespace {

// Four bytes including the closing zero; write() stores them first and read() refuses a file that
// doesn't begin with them.
constexpr char kMagic[4] = {'P', 'O', 'I', '\0'};
constexpr uint16_t kPoiRecordType = 1;
constexpr uint16_t kNoteRecordType = 3;
// The contact layout written here. Raise it only when fields are added after the present content,
// because readContact accepts a longer body solely from a higher version.
constexpr uint16_t kContactVersion = 1;

// Copies the value in the machine's own byte order. memcpy is needed because the layouts put
// 8-byte values at offsets such as 4, where a direct access could be misaligned. Nothing is
// bounds-checked: the buffer must already reach offset + sizeof v.
template <typename T>
void put(QByteArray& b, int offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}

// A record of `type` whose body (fixed part `fixedBody` bytes, zeroed) has `bodyBytes`
// in all; the tail beyond the fixed part is appended by the caller.
QByteArray recordOf(uint16_t type, int fixedBody, uint32_t bodyBytes, uint16_t version)
{
    // The zero fill gives defined content to bytes no field covers, such as 42 and 43 of a contact
    // body. The stored body size counts the tail but not the record header: a note of 5 text bytes
    // states kNoteBodySize + 5, while this buffer ends after the fixed part.
    QByteArray rec(kRecordHeaderSize + fixedBody, '\0');
    put<uint16_t>(rec, 0, type);
    put<uint16_t>(rec, 2, kRecordHeaderSize);
    put<uint32_t>(rec, 4, bodyBytes);
    put<uint16_t>(rec, 8, version);
    return rec;
}

// The counterpart of put, equally without a bounds check: callers first make sure the buffer they
// read holds the whole fixed part.
template <typename T>
T get(const char* p, int offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// Its length is the same for any size given, so write() can reserve the place with 0 and put the
// final header over it later. The size and the time are stored for information; read() looks at
// the magic and the header's length alone.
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

QByteArray contactRecord(const PoiRecord& p)
{
    // The name and the chip are held to the limits readContact enforces. A larger value would make
    // it refuse the whole file, so an oversized name is cut here and an oversized chip is left
    // out.
    const QByteArray line = p.line.toUtf8().left(kMaxLineBytes);
    const bool chip = p.hasChip() && p.chipWidth <= kMaxChipSide && p.chipHeight <= kMaxChipSide;
    const uint32_t cw = chip ? uint32_t(p.chipWidth) : 0;
    const uint32_t ch = chip ? uint32_t(p.chipHeight) : 0;
    // Stays 0 without a chip, and so do both sides, which keeps the sizes consistent for the
    // reader. A chip of 20 x 10 gives 200, and the body size becomes kContactBodySize + name bytes
    // + 200.
    const uint32_t chipBytes = cw * ch;
    QByteArray rec = recordOf(kContactRecordType, kContactBodySize,
                              uint32_t(kContactBodySize) + uint32_t(line.size()) + chipBytes, kContactVersion);
    const int b = kRecordHeaderSize;
    put<int32_t>(rec, b + 0, p.id);
    put<double>(rec, b + 4, p.length);
    put<double>(rec, b + 12, p.width);
    put<double>(rec, b + 20, p.height);
    put<double>(rec, b + 28, p.shadowLength);
    put<int32_t>(rec, b + 36, p.groupId);
    put<int8_t>(rec, b + 40, p.channel);
    put<uint8_t>(rec, b + 41, p.chipOrientation);
    put<double>(rec, b + 44, chip ? p.chipScale : 0.0);
    put<double>(rec, b + 52, p.chipHeading);
    put<uint32_t>(rec, b + 60, uint32_t(line.size()));
    put<uint32_t>(rec, b + 64, cw);
    put<uint32_t>(rec, b + 68, ch);
    put<uint32_t>(rec, b + 72, chipBytes);
    // The tail's order is fixed, name first and then pixels, since the reader splits it by the two
    // byte counts alone.
    rec += line;
    if (chip)
        rec.append(p.chip.constData(), qsizetype(chipBytes));
    return rec;
}

// A measured figure as stored: a length is a finite number not below 0, anything
// else is unknown.
double figure(double v)
{
    // The writer stores these figures unchecked, so this is where NaN, infinity and negative
    // numbers are caught. 0 passes as a measured value.
    return std::isfinite(v) && v >= 0.0 ? v : PoiRecord::kUnknown;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("PoiFile", text);
}

// Always returns false, so that a caller can store the reason and fail in one statement. The error
// pointer may be null.
bool refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Reads the contact record whose header is `rh` (at the device's position: its
// body) into the point just read. False with the reason when the record is cut or
// its sizes disagree; nothing read before is touched then.
bool readContact(QIODevice& f, const QString& path, const QByteArray& rh, QList<PoiRecord>& out, QString* error)
{
    const uint16_t version = get<uint16_t>(rh.constData(), 8);
    const uint32_t bodySize = get<uint32_t>(rh.constData(), 4);
    const qint64 left = f.size() - f.pos();
    // The stated size must cover the fixed part and fit in the rest of the file. It is compared
    // before anything is read, and the reported position goes back by the header's size to where
    // the record starts.
    if (bodySize < uint32_t(kContactBodySize) || qint64(bodySize) > left) {
        qCWarning(lcPoiFile) << "poi 目标记录不完整：" << path << "位置" << f.pos() << "长度" << bodySize;
        return refuse(error, tr("目标测量记录不完整（位置 %1）").arg(f.pos() - kRecordHeaderSize));
    }
    const QByteArray body = f.read(kContactBodySize);
    if (body.size() != kContactBodySize)
        return refuse(error, tr("目标测量记录不完整（位置 %1）").arg(f.pos() - kRecordHeaderSize));
    const char* b = body.constData();
    const uint32_t lineBytes = get<uint32_t>(b, 60);
    const uint32_t cw = get<uint32_t>(b, 64);
    const uint32_t ch = get<uint32_t>(b, 68);
    const uint32_t chipBytes = get<uint32_t>(b, 72);
    // Every size is checked against its limit before any is added, so no sum wraps.
    const bool sane = lineBytes <= uint32_t(kMaxLineBytes) && cw <= uint32_t(kMaxChipSide)
        && ch <= uint32_t(kMaxChipSide) && (chipBytes == 0 || quint64(chipBytes) == quint64(cw) * ch);
    const quint64 needed = quint64(kContactBodySize) + lineBytes + chipBytes;
    // Up to the known version the parts must fill the body exactly; a newer one may carry extra
    // bytes after them. With 6 name bytes and 200 pixels, needed is kContactBodySize + 206: a body
    // 4 bytes longer is refused in version 1 but accepted in version 2.
    if (!sane || (version <= kContactVersion ? needed != bodySize : needed > bodySize)) {
        qCWarning(lcPoiFile) << "poi 目标记录大小不一致：" << path << "id" << get<int32_t>(b, 0) << "记录" << bodySize
                             << "名称" << lineBytes << "图像" << cw << "x" << ch << chipBytes;
        return refuse(error, tr("目标测量记录的大小不一致（位置 %1）").arg(f.pos() - kContactBodySize - kRecordHeaderSize));
    }
    const QByteArray line = f.read(lineBytes);
    const QByteArray chip = f.read(chipBytes);
    if (line.size() != qsizetype(lineBytes) || chip.size() != qsizetype(chipBytes))
        return refuse(error, tr("目标测量记录不完整（位置 %1）").arg(f.pos()));
    // Steps over what a newer version added, so the device stands at the next record's header.
    if (needed < bodySize && !f.seek(f.pos() + qint64(bodySize - needed)))
        return refuse(error, tr("目标测量记录不完整（位置 %1）").arg(f.pos()));
    // The body has been consumed by now, so returning true lets the loop in read() go on with the
    // next record. Only the last point is compared, which keeps points sharing an id apart.
    if (out.isEmpty() || out.last().id != get<int32_t>(b, 0)) {
        // Consistent, but for no point just read: passed over, as a stray note is.
        qCWarning(lcPoiFile) << "poi 目标记录没有对应的点：" << path << "id" << get<int32_t>(b, 0);
        return true;
    }
    PoiRecord& p = out.last();
    p.length = figure(get<double>(b, 4));
    p.width = figure(get<double>(b, 12));
    p.height = figure(get<double>(b, 20));
    p.shadowLength = figure(get<double>(b, 28));
    p.groupId = get<int32_t>(b, 36);
    // Bytes from the file are compared with the known enum values before they are used; any other
    // channel becomes NoChannel, and any other orientation NorthUp.
    const int8_t channel = get<int8_t>(b, 40);
    p.channel = channel == PoiRecord::Port || channel == PoiRecord::Starboard ? PoiRecord::Channel(channel)
                                                                               : PoiRecord::NoChannel;
    p.chipOrientation = get<uint8_t>(b, 41) == PoiRecord::AlongTrack ? PoiRecord::AlongTrack : PoiRecord::NorthUp;
    const double heading = get<double>(b, 52);
    p.chipHeading = std::isfinite(heading) ? heading : 0.0;
    p.line = QString::fromUtf8(line);
    const double scale = get<double>(b, 44);
    // The four chip fields are set together or not at all, so a refused scale leaves the point's
    // chip as it was while its measurements are kept.
    if (chipBytes != 0 && std::isfinite(scale) && scale > 0.0) {
        p.chipScale = scale;
        p.chipWidth = int32_t(cw);
        p.chipHeight = int32_t(ch);
        p.chip = chip;
    } else if (chipBytes != 0) {
        // Pixels without a scale are no chip: a chip is only worth its known scale.
        qCWarning(lcPoiFile) << "poi 目标图像比例无效，已忽略：" << path << "id" << p.id << scale;
    }
    return true;
}

} // namespace

// Returns false with the reason in error, if given, when the file could not be written. An empty
// list still makes a valid file consisting of the header alone.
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
        // The width and height are stored even when this is 0. The reader checks them against the
        // byte count only when there are pixels, so a point without an image is read back with its
        // stated size.
        const uint32_t imageBytes = p.hasPixels() ? w * h : 0;
        QByteArray rec = recordOf(kPoiRecordType, kBodySize, kBodySize + imageBytes, 1);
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
        // A point with neither time nor notes gets no note record, and reading then leaves both at
        // their defaults.
        if (p.markedMs != 0 || !p.notes.isEmpty()) {
            // The cut keeps the record within the size read() takes for a note; a longer one would
            // be skipped there like an unknown kind and the time lost with it.
            const QByteArray notes = p.notes.toUtf8().left(kMaxNotesBytes);
            QByteArray note = recordOf(kNoteRecordType, kNoteBodySize, uint32_t(kNoteBodySize + notes.size()), 1);
            put<int32_t>(note, b + 0, p.id);
            put<int64_t>(note, b + 4, p.markedMs);
            put<uint32_t>(note, b + 12, uint32_t(notes.size()));
            f += note + notes;
        }
        if (p.isContact())
            f += contactRecord(p);
    }
    // The total is known only now. The replacement has the reserved header's length, so the size
    // it states stays true.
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

// Opens the file and leaves the parsing to the overload below, which works on any device that can
// report its size and seek.
bool read(const QString& path, QList<PoiRecord>& out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcPoiFile) << "无法打开 poi 文件：" << path << f.errorString();
        return refuse(error, f.errorString());
    }
    qCDebug(lcPoiFile) << "读取poi 文件名：" << path;
    return read(f, path, out, error);
}

// Points are appended to out, which is not cleared first. On false, the points read before the
// failing record remain in it, so a caller wanting all or nothing should pass a fresh list.
bool read(QIODevice& f, const QString& path, QList<PoiRecord>& out, QString* error)
{
    const QByteArray header = f.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), kMagic, 4) != 0) {
        qCWarning(lcPoiFile) << "poi 文件头无效：" << path;
        return refuse(error, tr("不是 POI 文件"));
    }
    const qint64 fileSize = f.size();
    for (;;) {
        const QByteArray rh = f.read(kRecordHeaderSize);
        // A rest too short for a record header, including none at all, is the normal end of the
        // reading.
        if (rh.size() < kRecordHeaderSize)
            return true;
        const uint16_t type = get<uint16_t>(rh.constData(), 0);
        const uint32_t bodySize = get<uint32_t>(rh.constData(), 4);
        // A note whose size is out of range doesn't match here and falls through to the skipping
        // of unknown kinds below, so it costs its text but not the file.
        if (type == kNoteRecordType && bodySize >= uint32_t(kNoteBodySize)
            && bodySize <= uint32_t(kNoteBodySize + kMaxNotesBytes) && qint64(bodySize) <= fileSize - f.pos()) {
            // Time and notes of the POI just read; a note that does not match it is
            // passed over, it never fails the file.
            const QByteArray body = f.read(bodySize);
            if (body.size() != qsizetype(bodySize))
                return true;
            const char* b = body.constData();
            const uint32_t notesBytes = get<uint32_t>(b, 12);
            // The text length inside the body is checked against the body itself, since fromUtf8
            // reads that many bytes from the buffer.
            if (!out.isEmpty() && out.last().id == get<int32_t>(b, 0) && notesBytes <= bodySize - kNoteBodySize) {
                out.last().markedMs = get<int64_t>(b, 4);
                out.last().notes = QString::fromUtf8(b + kNoteBodySize, qsizetype(notesBytes));
            }
            continue;
        }
        if (type == kContactRecordType) {
            if (!readContact(f, path, rh, out, error))
                return false;
            continue;
        }
        if (type != kPoiRecordType) {
            // Unknown record kind: skip its body. Past the end there is nothing more.
            const qint64 next = f.pos() + qint64(bodySize);
            if (next >= fileSize)
                return true;
            if (!f.seek(next))
                return refuse(error, tr("读取失败（位置 %1）").arg(f.pos()));
            continue;
        }
        const QByteArray body = f.read(kBodySize);
        if (body.size() < kBodySize) {
            qCWarning(lcPoiFile) << "poi 记录不完整：" << path << "位置" << f.pos();
            return refuse(error, tr("点记录不完整（位置 %1）").arg(f.pos() - body.size() - kRecordHeaderSize));
        }
        const char* b = body.constData();
        PoiRecord p;
        p.bound = 0;
        p.id = get<int32_t>(b, 0);
        // Stored in 32 bits, kept in 8: only the lowest byte of the file's value survives.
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
                return refuse(error, tr("点 %1 的缩略图大小不一致").arg(p.id));
            }
            p.image = f.read(imageBytes);
            if (p.image.size() != qsizetype(imageBytes)) {
                qCWarning(lcPoiFile) << "poi 缩略图不完整：" << path << "id" << p.id;
                return refuse(error, tr("点 %1 的缩略图不完整").arg(p.id));
            }
        }
        // Appended only once the record has passed every check, so a refused point never reaches
        // the list. From here on it is the last point, the one a following note or contact record
        // is matched with.
        out.append(std::move(p));
    }
}

} // namespace PoiFile

// The previous release's POI reader, word for word but for its log lines.
#include "OldPoiReader.h"

#include <cstring>

namespace OldPoiReader {

namespace {

constexpr int kHeaderSize = 34;
constexpr int kRecordHeaderSize = 10;
constexpr int kBodySize = 76;
constexpr int kNoteBodySize = 16;
constexpr int kMaxNotesBytes = 64 * 1024;
constexpr char kMagic[4] = {'P', 'O', 'I', '\0'};
constexpr uint16_t kPoiRecordType = 1;
constexpr uint16_t kNoteRecordType = 3;

template <typename T>
T get(const char* p, int offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

} // namespace

bool read(QIODevice& f, QList<PoiRecord>& out)
{
    const QByteArray header = f.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), kMagic, 4) != 0) {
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
                return false;
            }
            p.image = f.read(imageBytes);
            if (p.image.size() != qsizetype(imageBytes)) {
                return false;
            }
        }
        out.append(std::move(p));
    }
}

} // namespace OldPoiReader

/*
 * Paints the report with QPainter on a QPdfWriter, whose bytes pass through FailureKeepingDevice
 * into the file of a SafeFile replacement. write() groups the contacts and lets Layout place the
 * title, the objects with several observations and then the contacts, from top to bottom. Layout's
 * m_y carries the position from one call to the next. The replacement is committed only after the
 * painter has ended and neither the layout nor the device has reported a failure; the other ways
 * out after a successful open discard it.
 */
#include "survey/ContactReportPdf.h"

#include "processClass/SafeFile.h"
#include "showClass/ColorTable.h"
#include "survey/ContactObjects.h"
#include "survey/ContactReportHtml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace ContactReportPdf {

namespace {

constexpr int kDpi = 300;
// 300 / 25.4 is about 11.81 units per millimetre, so the image box is about 827 by 709 units and
// the gap 47. This holds only while the writer's resolution is kDpi.
constexpr double kMm = kDpi / 25.4;          // device units per millimetre
constexpr double kImageMaxWidth = 70 * kMm;  // the thumbnail's box beside the fields
constexpr double kImageMaxHeight = 60 * kMm;
constexpr double kGap = 4 * kMm;

// The contact's image: its chip at a known ground scale, else its thumbnail.
QImage imageOf(const PoiRecord& p, const QList<QRgb>& colours)
{
    const bool chip = p.hasChip();
    // With neither chip nor pixels the image is null. imageSize() then gives an empty size, and
    // section() leaves the whole width to the text.
    if (!chip && !p.hasPixels())
        return {};
    const int w = chip ? p.chipWidth : p.thumbWidth();
    const int h = chip ? p.chipHeight : p.thumbHeight();
    const char* pixels = chip ? p.chip.constData() : p.image.constData();
    // Each source byte is an index into the colour table, so the pixels are copied unchanged and
    // the palette gives them their colour.
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(colours);
    // Copied row by row because QImage pads its lines to a multiple of four bytes: a row 10 pixels
    // wide takes 12 bytes there but 10 in the source. One copy of the whole block would skew the
    // picture.
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), pixels + qsizetype(y) * w, size_t(w));
    return img;
}

// The image's size on the page: as large as its box allows, its pixels square.
QSizeF imageSize(const QImage& img)
{
    if (img.isNull())
        return {};
    // The tighter of the two limits decides. An image of 320 by 480 pixels gets min(2.58, 1.48) =
    // 1.48 and becomes about 472 by 709 units.
    const double s = std::min(kImageMaxWidth / img.width(), kImageMaxHeight / img.height());
    return {img.width() * s, img.height() * s};
}

// The PDF writer's device: passes every byte to the file and keeps the first
// failure with the system's reason. The file forgets an error at its next call,
// and the writer asks for none, so a full disk would otherwise end in a
// truncated report renamed over the older one as if all went well.
class FailureKeepingDevice : public QIODevice
{
public:
    // Holds a reference, so the file must outlive the device. The device opens itself here because
    // the PDF writer needs one that is ready for writing.
    explicit FailureKeepingDevice(QFile& file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    // The reason doubles as the failure flag, so a failure counts only with a text that is not
    // empty.
    bool failed() const { return !m_reason.isEmpty(); }
    QString reason() const { return m_reason; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // After the first failure nothing more is written, which also keeps a later error from
        // replacing the first reason.
        if (failed())
            return -1;
        // Cleared so that a value left by an earlier call is not reported as the reason for this
        // one.
        errno = 0;
        qint64 done = 0;
        // A write may take only part of the data; the loop offers the rest until all is taken or
        // nothing more goes through.
        while (done < len) {
            const qint64 n = m_file.write(data + done, len - done);
            if (n <= 0)
                break;
            done += n;
        }
        // Written into the file's buffer is not yet on the disk: push it now,
        // so a failure is seen while its reason is known.
        if (done < len || !m_file.flush()) {
            m_reason = SafeFile::reason(m_file, errno);
            return -1;
        }
        return len;
    }

private:
    QFile& m_file;
    QString m_reason;
};

// The fields of an object's section. The sort key stays empty since paper is not sorted, and
// section() prints "-" for an empty text.
QList<ContactFields::Field> objectFields(const QList<PoiRecord>& pois, const ContactGrouping::Object& o,
                                         ContactFields::CoordinateStyle style)
{
    const ContactObjects::Names names = ContactObjects::namesOf(pois, o);
    const bool at = std::isfinite(o.latitude) && std::isfinite(o.longitude);
    return {
        {QStringLiteral("Contacts"), names.ids, {}},
        {QStringLiteral("Lines"), names.lines, {}},
        {QStringLiteral("Latitude"), at ? ContactFields::latitudeText(o.latitude, style) : QString(), {}},
        {QStringLiteral("Longitude"), at ? ContactFields::longitudeText(o.longitude, style) : QString(), {}},
        {QStringLiteral("Spread"), at ? ContactFields::metresText(o.spread) : QString(), {}},
    };
}

// Places blocks below one another on the current page. Positions are in device units from the top
// left corner of the printable area, with y growing downwards. The writer needs its resolution and
// page layout, and the painter must have begun, before this is built; both must outlive it.
class Layout
{
public:
    Layout(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter)
    {
        // The rectangle comes with the margins as its offset, but the painter's origin already
        // lies inside them, so only its size is kept. A4 less 15 mm on each side leaves 180 by 267
        // mm, about 2126 by 3154 units.
        m_page = writer.pageLayout().paintRectPixels(kDpi);
        m_page.moveTo(0, 0);
        m_heading = QFont(QStringLiteral("sans-serif"), 13, QFont::Bold);
        m_label = QFont(QStringLiteral("sans-serif"), 9, QFont::Bold);
        m_body = QFont(QStringLiteral("sans-serif"), 9);
        m_title = QFont(QStringLiteral("sans-serif"), 18, QFont::Bold);
        // No ligatures: "ff" as one glyph would make "offered" unfindable and
        // uncopyable in the PDF. Qt leaves them out when letters are spaced.
        for (QFont* f : {&m_heading, &m_label, &m_body, &m_title})
            f->setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    }

    void title(const QString& text, const QString& summary)
    {
        m_painter.setFont(m_title);
        // The metrics are taken for the writer, not the screen, so that measured heights fit text
        // drawn at 300 dpi.
        const double h = QFontMetricsF(m_title, &m_writer).height();
        m_painter.drawText(QRectF(0, m_y, m_page.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += h + kGap / 2;
        m_painter.setFont(m_body);
        // The summary may wrap, so it is measured first and the position moves on by the height it
        // really takes.
        const QRectF r = m_painter.boundingRect(QRectF(0, m_y, m_page.width(), m_page.height()), Qt::TextWordWrap,
                                                summary);
        m_painter.drawText(r, Qt::TextWordWrap, summary);
        m_y += r.height() + kGap * 2;
    }

    // One contact: heading, the fields in two columns (label, value), the
    // thumbnail to the right. Moves to a new page when it does not fit.
    bool section(const QString& heading, const QList<ContactFields::Field>& fields, const QImage& image,
                 const QSizeF& imageSize)
    {
        // An image of the full 70 mm and the 4 mm gap leave 106 of the 180 mm for labels and
        // values.
        const double textWidth = m_page.width() - (imageSize.isEmpty() ? 0 : imageSize.width() + kGap);
        double labelWidth = 0;
        const QFontMetricsF labels(m_label, &m_writer);
        // The widest label sets the column for the whole section, so the values line up; 3 mm
        // separate the two.
        for (const ContactFields::Field& f : fields)
            labelWidth = std::max(labelWidth, labels.horizontalAdvance(f.heading));
        labelWidth += 3 * kMm;
        const QFontMetricsF body(m_body, &m_writer);
        const double headingHeight = QFontMetricsF(m_heading, &m_writer).height() + kMm;
        // All rows are measured before anything is drawn, because the page break has to be decided
        // from the height of the whole section.
        QList<QRectF> rows;
        double textHeight = 0;
        for (const ContactFields::Field& f : fields) {
            const QString shown = f.text.isEmpty() ? QStringLiteral("-") : f.text;
            // The height of 1e9 lets the text wrap without a limit. The width must equal the one
            // used for drawing below, or the lines would break differently from what was measured.
            const QRectF r = body.boundingRect(QRectF(0, 0, textWidth - labelWidth, 1e9), Qt::TextWordWrap, shown);
            rows.append(r);
            textHeight += std::max(r.height(), body.height()) + kMm / 2;
        }
        // Text and image stand side by side, so the taller one counts. The two gaps leave room
        // above and below the closing line.
        const double height = headingHeight + std::max(textHeight, imageSize.height()) + kGap * 2;
        // At the top of a page the section is drawn even if it is too tall, since a new page would
        // offer no more room and leave this one empty.
        if (m_y + height > m_page.height() && m_y > 0) {
            if (!m_writer.newPage())
                return false;
            m_y = 0;
        }
        m_painter.setFont(m_heading);
        m_painter.drawText(QRectF(0, m_y, m_page.width(), headingHeight), Qt::AlignLeft | Qt::AlignTop, heading);
        double y = m_y + headingHeight;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // Must advance exactly as in the measuring loop, at least one line of text plus half a
            // millimetre, or the text would outgrow the height reserved for it.
            const double h = std::max(rows[i].height(), body.height());
            m_painter.setFont(m_label);
            m_painter.drawText(QRectF(0, y, labelWidth, h), Qt::AlignLeft | Qt::AlignTop, fields[i].heading);
            m_painter.setFont(m_body);
            m_painter.drawText(QRectF(labelWidth, y, textWidth - labelWidth, h), Qt::TextWordWrap | Qt::AlignTop,
                               fields[i].text.isEmpty() ? QStringLiteral("-") : fields[i].text);
            y += h + kMm / 2;
        }
        if (!imageSize.isEmpty()) {
            // Sonar pixels stay sharp: no smoothing when they are enlarged.
            m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // The image is set against the right edge, its top level with the first field.
            m_painter.drawImage(QRectF(QPointF(m_page.width() - imageSize.width(), m_y + headingHeight), imageSize),
                                image);
        }
        m_y += height;
        // The line lies one gap above the next section's start. The pen goes back to black
        // afterwards because text is drawn with the same pen.
        m_painter.setPen(QPen(QColor(0xc8, 0xce, 0xd6), kMm / 4));
        m_painter.drawLine(QPointF(0, m_y - kGap), QPointF(m_page.width(), m_y - kGap));
        m_painter.setPen(Qt::black);
        return true;
    }

private:
    QPdfWriter& m_writer;
    QPainter& m_painter;
    QRectF m_page;
    QFont m_title, m_heading, m_label, m_body;
    double m_y = 0;
};

} // namespace

bool canPaint(QString* error)
{
    // The cast gives null both without an application object and with a plain QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    if (error)
        *error = QStringLiteral("PDF needs the fonts of a graphical Qt application, which this program has not made");
    return false;
}

bool write(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style, double groupDistance,
           const QString& path, QString* error)
{
    if (!canPaint(error))
        return false;
    SafeFile::Replacement replacement(path);
    if (!replacement.open(error))
        return false;
    // Declared outside the block below so that it outlives the writer and can still be asked for
    // its failure afterwards.
    FailureKeepingDevice device(replacement.file());
    {
        QPdfWriter writer(&device);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Contacts"));
        writer.setCreator(QStringLiteral("OrlenquisterSideScan"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            replacement.discard();
            if (error)
                *error = QStringLiteral("cannot write %1: the PDF writer did not start").arg(path);
            return false;
        }
        const ContactObjects::Grouping g = ContactObjects::group(pois, groupDistance);
        Layout layout(writer, painter);
        layout.title(QStringLiteral("Contacts"), ContactReportHtml::summary(pois.size(), qsizetype(g.objects.size()), style));
        // Objects seen more than once first: where they are and which contacts
        // are their observations; then every contact.
        bool ok = true;
        // Objects with one observation are skipped but keep their number: with objects 1 and 3
        // shown and 2 left out, the numbers still match those in the contacts' fields. A failed
        // section ends the loop, and `ok` then skips the contacts too.
        for (size_t k = 0; ok && k < g.objects.size(); ++k)
            if (g.objects[k].observations.size() > 1)
                ok = layout.section(
                    QStringLiteral("Object %1 (%2)").arg(k + 1).arg(ContactObjects::statusName(g.status[k])),
                    objectFields(pois, g.objects[k], style), QImage(), QSizeF());
        const QList<QRgb>& colours = ColorTable::table(palette);
        for (qsizetype i = 0; ok && i < pois.size(); ++i) {
            const PoiRecord& p = pois[i];
            const QImage img = imageOf(p, colours);
            ok = layout.section(QStringLiteral("Contact %1").arg(p.id),
                                ContactFields::fieldsOf(p, style, g.objectOf[size_t(i)]), img, imageSize(img));
        }
        // Ending the painter writes the rest of the document, so the device's state is final only
        // after this.
        painter.end();
        // This message is for a refused page while the device is still sound. If the device has
        // failed too, the check after the block reports the system's reason instead.
        if (!ok && !device.failed()) {
            replacement.discard();
            if (error)
                *error = QStringLiteral("cannot write %1: the PDF writer gave no new page").arg(path);
            return false;
        }
    }
    // Also catches a failure in the last bytes, when every section had been placed without
    // trouble.
    if (device.failed()) {
        const QString why = device.reason();
        replacement.discard();
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    return replacement.commit(error);
}

} // namespace ContactReportPdf

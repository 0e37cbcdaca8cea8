#include "survey/ContactReportPdf.h"

#include "processClass/SafeFile.h"
#include "showClass/ColorTable.h"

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
#include <cstring>

namespace ContactReportPdf {

namespace {

constexpr int kDpi = 300;
constexpr double kMm = kDpi / 25.4;          // device units per millimetre
constexpr double kImageMaxWidth = 70 * kMm;  // the thumbnail's box beside the fields
constexpr double kImageMaxHeight = 60 * kMm;
constexpr double kGap = 4 * kMm;

QImage thumbnail(const PoiRecord& p, const QList<QRgb>& colours)
{
    QImage img(p.thumbWidth(), p.thumbHeight(), QImage::Format_Indexed8);
    img.setColorTable(colours);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(img.scanLine(y), p.image.constData() + qsizetype(y) * img.width(), size_t(img.width()));
    return img;
}

// The thumbnail's size on the page: as large as its box allows, its pixels square.
QSizeF imageSize(const PoiRecord& p)
{
    if (!p.hasPixels())
        return {};
    const double s = std::min(kImageMaxWidth / p.thumbWidth(), kImageMaxHeight / p.thumbHeight());
    return {p.thumbWidth() * s, p.thumbHeight() * s};
}

// The PDF writer's device: passes every byte to the file and keeps the first
// failure with the system's reason. The file forgets an error at its next call,
// and the writer asks for none, so a full disk would otherwise end in a
// truncated report renamed over the older one as if all went well.
class FailureKeepingDevice : public QIODevice
{
public:
    explicit FailureKeepingDevice(QFile& file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    bool failed() const { return !m_reason.isEmpty(); }
    QString reason() const { return m_reason; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (failed())
            return -1;
        errno = 0;
        qint64 done = 0;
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

class Layout
{
public:
    Layout(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter)
    {
        m_page = writer.pageLayout().paintRectPixels(kDpi);
        m_page.moveTo(0, 0);
        m_heading = QFont(QStringLiteral("sans-serif"), 13, QFont::Bold);
        m_label = QFont(QStringLiteral("sans-serif"), 9, QFont::Bold);
        m_body = QFont(QStringLiteral("sans-serif"), 9);
        m_title = QFont(QStringLiteral("sans-serif"), 18, QFont::Bold);
    }

    void title(const QString& text, const QString& summary)
    {
        m_painter.setFont(m_title);
        const double h = QFontMetricsF(m_title, &m_writer).height();
        m_painter.drawText(QRectF(0, m_y, m_page.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += h + kGap / 2;
        m_painter.setFont(m_body);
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
        const double textWidth = m_page.width() - (imageSize.isEmpty() ? 0 : imageSize.width() + kGap);
        double labelWidth = 0;
        const QFontMetricsF labels(m_label, &m_writer);
        for (const ContactFields::Field& f : fields)
            labelWidth = std::max(labelWidth, labels.horizontalAdvance(f.heading));
        labelWidth += 3 * kMm;
        const QFontMetricsF body(m_body, &m_writer);
        const double headingHeight = QFontMetricsF(m_heading, &m_writer).height() + kMm;
        QList<QRectF> rows;
        double textHeight = 0;
        for (const ContactFields::Field& f : fields) {
            const QString shown = f.text.isEmpty() ? QStringLiteral("-") : f.text;
            const QRectF r = body.boundingRect(QRectF(0, 0, textWidth - labelWidth, 1e9), Qt::TextWordWrap, shown);
            rows.append(r);
            textHeight += std::max(r.height(), body.height()) + kMm / 2;
        }
        const double height = headingHeight + std::max(textHeight, imageSize.height()) + kGap * 2;
        if (m_y + height > m_page.height() && m_y > 0) {
            if (!m_writer.newPage())
                return false;
            m_y = 0;
        }
        m_painter.setFont(m_heading);
        m_painter.drawText(QRectF(0, m_y, m_page.width(), headingHeight), Qt::AlignLeft | Qt::AlignTop, heading);
        double y = m_y + headingHeight;
        for (qsizetype i = 0; i < fields.size(); ++i) {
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
            m_painter.drawImage(QRectF(QPointF(m_page.width() - imageSize.width(), m_y + headingHeight), imageSize),
                                image);
        }
        m_y += height;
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
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    if (error)
        *error = QStringLiteral("PDF needs the fonts of a graphical Qt application, which this program has not made");
    return false;
}

bool write(const QList<PoiRecord>& pois, int palette, ContactFields::CoordinateStyle style, const QString& path,
           QString* error)
{
    if (!canPaint(error))
        return false;
    SafeFile::Replacement replacement(path);
    if (!replacement.open(error))
        return false;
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
        Layout layout(writer, painter);
        layout.title(QStringLiteral("Contacts"),
                     QStringLiteral("%1 contact(s); written %2; coordinates %3 (WGS84)")
                         .arg(pois.size())
                         .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                              style == ContactFields::CoordinateStyle::DegreesMinutes
                                  ? QStringLiteral("in degrees and minutes")
                                  : QStringLiteral("in decimal degrees")));
        const QList<QRgb>& colours = ColorTable::table(palette);
        for (const PoiRecord& p : pois) {
            const QSizeF size = imageSize(p);
            if (!layout.section(QStringLiteral("Contact %1").arg(p.id), ContactFields::fieldsOf(p, style),
                                size.isEmpty() ? QImage() : thumbnail(p, colours), size)) {
                painter.end();
                replacement.discard();
                if (error)
                    *error = QStringLiteral("cannot write %1: the PDF writer gave no new page").arg(path);
                return false;
            }
        }
        painter.end();
    }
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

/*
 * Runs exports and measurements of a recording on two separate worker threads, each steered by an
 * atomic flag. The flag is raised before its thread starts and handed to GeoTiffLine::run;
 * clearing it asks the run to stop, and a new request does so and joins before starting its own.
 * Workers get copies of the paths and options, so later setting changes don't reach them. Export
 * signals are emitted straight from the worker, while a measurement's result is queued to this
 * object's thread.
 */
#include "survey/GeoTiffExporter.h"

#include "geo/NavigationSettingsFile.h"

#include "survey/GeoTiffLine.h"
#include "processClass/LocalFilePath.h"

#include <QFileInfo>

#include <cmath>

GeoTiffExporter::GeoTiffExporter(QObject* parent) : QObject(parent) {}

// Both flags are cleared before either join so the two workers wind down together. The joins are
// essential: the workers use `this`, and destroying a joinable std::thread ends the program.
GeoTiffExporter::~GeoTiffExporter()
{
    m_busy.store(false);
    m_measuring.store(false);
    if (m_thread.joinable())
        m_thread.join();
    if (m_measureThread.joinable())
        m_measureThread.join();
}

// NaN, infinite and negative values are ignored, and an unchanged value emits nothing.
void GeoTiffExporter::setResolution(double metres)
{
    if (!std::isfinite(metres) || metres < 0.0 || metres == m_resolution)
        return;
    m_resolution = metres;
    emit resolutionChanged();
}

double GeoTiffExporter::maxPixels() const
{
    return GeoTiffLine::kMaxPixels;
}

GeoTiffLine::Options GeoTiffExporter::optionsFor(int palette) const
{
    GeoTiffLine::Options options;
    options.slantCorrect = m_slantCorrect;
    options.palette = palette;
    options.resolution = m_resolution;
    options.navigation = m_navigation;
    return options;
}

// Blocks until an earlier measurement has left its thread.
bool GeoTiffExporter::fmeasure(QString inFile)
{
    m_measuring.store(false);
    if (m_measureThread.joinable())
        m_measureThread.join();
    const QString in = localFilePathFromUrl(inFile);
    GeoTiffLine::Options options = optionsFor(-1);
    NavigationSettingsFile::load(in, options.navigation);   // the recording's own, when it has them
    options.resolution = 0.0;
    options.measureOnly = true;
    // Raised only after the join; sooner, the old worker would see its stop request withdrawn.
    m_measuring.store(true);
    // A result still queued from an earlier measurement is dropped by its number.
    const quint64 generation = ++m_measureGeneration;
    // Until the new result arrives fsizeAt answers zeros and "fits" false.
    m_measured = GeoTiffLine::Report();
    m_measureThread = std::thread([this, in, options, generation] {
        const GeoTiffLine::Report r = GeoTiffLine::run(in, QString(), options, m_measuring);
        // The flag is tested too, as a stop may come just after the run has finished.
        if (r.stopped || !m_measuring.load())
            return;
        m_measuring.store(false);
        QMetaObject::invokeMethod(
            this,
            [this, r, generation] {
                // If result 1 is waiting in the queue when fmeasure raises the number to 2, it is
                // dropped here and can't overwrite the newer state.
                if (generation != m_measureGeneration)
                    return;
                m_measured = r;
                emit sigmeasured(r.ok, r.defaultResolution,
                                 r.ok ? QString() : tr("GeoTIFF导出失败：%1").arg(r.error));
            },
            Qt::QueuedConnection);
    });
    return true;
}

// An image of 20000 by 5000 pixels gives 100 megapixels; without a good measurement the sizes are
// 0.
QVariantMap GeoTiffExporter::fsizeAt(double metres)
{
    QVariantMap out;
    double width = 0, height = 0;
    const bool ok = m_measured.ok && GeoTiffLine::imageSize(m_measured, metres, width, height);
    out[QStringLiteral("width")] = ok ? width : 0.0;
    out[QStringLiteral("height")] = ok ? height : 0.0;
    out[QStringLiteral("megapixels")] = ok ? width * height / 1e6 : 0.0;
    out[QStringLiteral("fits")] = ok && width * height <= GeoTiffLine::kMaxPixels;
    return out;
}

void GeoTiffExporter::setSlantCorrect(bool on)
{
    if (m_slantCorrect == on)
        return;
    m_slantCorrect = on;
    emit slantCorrectChanged();
}

void GeoTiffExporter::waitForFinished()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool GeoTiffExporter::fisBusy()
{
    return m_busy.load();
}

bool GeoTiffExporter::favailable()
{
    return GeoTiffLine::available();
}

// Only the last suffix is replaced: "line.01.dat" becomes "line.01.tif".
QString GeoTiffExporter::fsuggestedName(QString inFile)
{
    const QFileInfo info(localFilePathFromUrl(inFile));
    return info.completeBaseName() + QStringLiteral(".tif");
}

// The caller waits here for a running export to stop, so two never share `m_thread` or the flag.
bool GeoTiffExporter::fexport(QString inFile, QString outFile, int palette)
{
    m_busy.store(false);
    if (m_thread.joinable())
        m_thread.join();

    const QString in = localFilePathFromUrl(inFile);
    QString out = localFilePathFromUrl(outFile);
    if (QFileInfo(out).suffix().isEmpty())
        out += QStringLiteral(".tif");
    GeoTiffLine::Options options = optionsFor(palette);
    NavigationSettingsFile::load(in, options.navigation);   // the recording's own, when it has them
    m_busy.store(true);
    m_thread = std::thread([this, in, out, options] {
        const GeoTiffLine::Report r =
            GeoTiffLine::run(in, out, options, m_busy, [this](double p) { emit sigexportProgress(p); });
        // Cleared before the finishing signal, so a directly called handler already finds fisBusy
        // false. It can't clear a successor's flag, because fexport joins this thread before
        // raising it again.
        m_busy.store(false);
        if (r.stopped)
            return;
        if (!r.ok) {
            emit sigexportFinished(false, tr("GeoTIFF导出失败：%1").arg(r.error));
            return;
        }
        QString text = tr("GeoTIFF已保存：%1\n%2 x %3 像素，%4 米/像素，EPSG:%5\n使用 %6 个ping，%7 个无位置的ping被跳过")
                           .arg(out)
                           .arg(r.width)
                           .arg(r.height)
                           .arg(r.resolution)
                           .arg(r.epsg)
                           .arg(r.pingsUsed)
                           .arg(r.pingsWithoutPosition);
        // As the command line tells it: fixes the navigation model refused are not drawn.
        if (r.fixesRejected > 0)
            text += QStringLiteral("\n") + tr("%1 个GPS定位因速度不可能被剔除").arg(r.fixesRejected);
        if (!r.warning.isEmpty())
            text += QStringLiteral("\n") + r.warning;
        emit sigexportFinished(true, text);
    });
    return true;
}

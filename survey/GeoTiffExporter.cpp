#include "survey/GeoTiffExporter.h"

#include "survey/GeoTiffLine.h"
#include "processClass/LocalFilePath.h"

#include <QFileInfo>

GeoTiffExporter::GeoTiffExporter(QObject* parent) : QObject(parent) {}

GeoTiffExporter::~GeoTiffExporter()
{
    m_busy.store(false);
    if (m_thread.joinable())
        m_thread.join();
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

QString GeoTiffExporter::fsuggestedName(QString inFile)
{
    const QFileInfo info(localFilePathFromUrl(inFile));
    return info.completeBaseName() + QStringLiteral(".tif");
}

bool GeoTiffExporter::fexport(QString inFile, QString outFile, int palette)
{
    m_busy.store(false);
    if (m_thread.joinable())
        m_thread.join();

    const QString in = localFilePathFromUrl(inFile);
    QString out = localFilePathFromUrl(outFile);
    if (QFileInfo(out).suffix().isEmpty())
        out += QStringLiteral(".tif");
    GeoTiffLine::Options options;
    options.slantCorrect = m_slantCorrect;
    options.palette = palette;
    m_busy.store(true);
    m_thread = std::thread([this, in, out, options] {
        const GeoTiffLine::Report r =
            GeoTiffLine::run(in, out, options, m_busy, [this](double p) { emit sigexportProgress(p); });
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
        if (!r.warning.isEmpty())
            text += QStringLiteral("\n") + r.warning;
        emit sigexportFinished(true, text);
    });
    return true;
}

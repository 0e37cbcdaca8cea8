/*
 * Turns one recording at a time into an XTF file on a worker thread. fdbToXtf() first ends the
 * conversion before it, then checks the suffix, copies the settings and starts the thread. m_busy
 * links both sides: the worker gets it by reference, so clearing it asks the conversion to stop,
 * and the worker clears it itself when done.
 */
#include "processClass/FileConverter.h"

#include "geo/NavigationSettingsFile.h"

#include "processClass/DbToXtfConverter.h"
#include "processClass/FileLogging.h"
#include "processClass/LocalFilePath.h"

#include <QFileInfo>

FileConverter::FileConverter(QObject* parent) : QObject(parent) {}

FileConverter::~FileConverter()
{
    m_busy.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

void FileConverter::waitForFinished()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool FileConverter::fisBusy()
{
    return m_busy.load();
}

void FileConverter::setSidescanOnly(bool on)
{
    if (m_sidescanOnly == on)
        return;
    m_sidescanOnly = on;
    emit sidescanOnlyChanged();
}

QString FileConverter::foutputPath(QString infileName) const
{
    return DbToXtfConverter::outputPathFor(localFilePathFromUrl(infileName));
}

bool FileConverter::foutputExists(QString infileName) const
{
    return QFileInfo::exists(foutputPath(infileName));
}

bool FileConverter::fdbToXtf(QString infileName)
{
    // Clearing the flag comes before the join, which would otherwise last until the old conversion
    // ended by itself. This also happens when the new request is then refused.
    m_busy.store(false);
    if (m_thread.joinable())
        m_thread.join();

    const QString path = localFilePathFromUrl(infileName);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("db") && suffix != QLatin1String("xtf")) {
        const QString msg = tr("读取文件失败，文件后缀必须为DB 或XTF");
        emit sigmessageDialog(msg, tr("提示"));
        qCDebug(lcFiles) << "读取文件失败，文件后缀必须为DB 或XTF";
        return false;
    }

    m_busy.store(true);
    DbToXtfConverter::Tuning tuning;
    tuning.navigation = m_navigation;
    NavigationSettingsFile::load(path, tuning.navigation);   // the recording's own, when it has them
    tuning.sidescanOnly = m_sidescanOnly;
    // path and tuning are captured by value, so later setter calls do not reach a conversion
    // already started.
    m_thread = std::thread([this, path, tuning] {
        const QString out = DbToXtfConverter::outputPathFor(path);
        const auto report = DbToXtfConverter::run(path, out, m_busy,
                                                  [this](double p) { emit sigconversionProgress(p); }, tuning);
        // Cleared before the signals, so a receiver asking fisBusy() gets false. A stopped
        // conversion sends neither signal.
        m_busy.store(false);
        if (!report.ok && !report.stopped)
            emit sigmessageDialog(report.error, tr("提示"));
        else if (report.ok)
            emit sigconversionDone(out);
    });
    return true;
}

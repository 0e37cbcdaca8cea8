/*
 * Replays a recording from a file and lets the UI steer it while it runs. Public commands change
 * m_commands under m_commandLock; the player copies and clears them at the top of each pass of
 * Player::run(), then acts without the lock. A ping travels from readAhead(), which holds it in
 * m_frame until it is due, to feed(), which places it, gives it to the engine and the tap, and
 * announces it. The indexer fills m_index in parallel, and refill() seeks by it. startLoad() calls
 * stop() first, so both old threads are joined before the state they share is reset.
 */
#include "processClass/FileLoader.h"

#include "processClass/DrawingEngine.h"
#include "processClass/FileLogging.h"
#include "processClass/LocalFilePath.h"
#include "processClass/PingTap.h"
#include "processClass/RowFromHeader.h"

#include <algorithm>
#include <chrono>

using ZkSideScanSDK::packageInfo;

namespace {

int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Longest the player sleeps before it looks at its clock again.
constexpr auto kLongestWait = std::chrono::milliseconds(20);
// Position reports while replaying as fast as possible: at most this often.
constexpr int64_t kPositionEveryUs = 50'000;

} // namespace

// The player thread's own state: where its reader stands and which ping is shown.
class FileLoader::Player
{
public:
    // Starts placement afresh, so nothing kept from an earlier load affects the first rows of this
    // one.
    Player(FileLoader& loader, FrameReader& reader) : m_l(loader), m_reader(reader) { m_l.m_navigation.reset(); }
    void run();

private:
    // Reads the next ping into m_frame (m_pending); false at the end of the file.
    bool readAhead();
    // False when the whole load must end (no engine).
    bool feed(bool announce);
    void seekTo(int64_t ping);
    // Refills the waterfall with the pings up to `ping`; false when nothing changed.
    bool refill(int64_t ping);
    // Replay time goes on from the ping shown (before the first one: from the
    // first ping read, see run()).
    void reanchor()
    {
        // Replay time is counted from this pair of file time and clock time. Moving the pair to
        // now keeps time spent paused from counting, and keeps time passed at the old speed from
        // being multiplied by the new one.
        m_anchored = m_shown >= 0;
        m_anchorFileUs = m_shownUs;
        m_anchorWallUs = m_l.m_clock();
    }
    void reportPosition(bool now);
    void reportState();
    void finishFirstPass();
    // Hands the pending ping to the loader's tap unless it had it before.
    void tap(const ScanRow& row);

    FileLoader& m_l;
    FrameReader& m_reader;
    FrameReader::Frame m_frame;
    bool m_pending = false;
    int64_t m_pendingPing = -1;
    int64_t m_pendingUs = 0;
    int64_t m_nextPing = 0;      // number of the ping the reader returns next
    int64_t m_lastReadUs = -1;   // time of the ping read before it
    int64_t m_shown = -1;
    int64_t m_shownUs = 0;
    int64_t m_gapPassed = -1;    // ping whose gap before it has been shortened
    bool m_playing = true;
    double m_speed = 0.0;
    bool m_atEnd = false;
    bool m_finished = false;
    // Counts announced pings only; those redrawn by refill() are left out, while a ping announced
    // again after a seek back counts again.
    int64_t m_handed = 0;
    bool m_anchored = false;
    int64_t m_anchorFileUs = 0;
    int64_t m_anchorWallUs = 0;
    int64_t m_lastReportUs = 0;
    qint64 m_chunks = 0;
    std::vector<bool> m_tapped;   // pings of this load handed to the tap
};

FileLoader::FileLoader(DrawingEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_clock(steadyUs)
{
}

FileLoader::~FileLoader()
{
    stop();
}

void FileLoader::setClock(Clock clock)
{
    // An empty function would throw when called, so it selects the steady clock instead.
    m_clock = clock ? std::move(clock) : Clock(steadyUs);
}

double FileLoader::speed() const
{
    std::lock_guard<std::mutex> guard(m_commandLock);
    return m_commands.speed;
}

void FileLoader::stop()
{
    {
        // Under the lock the player checks it with: a player about to wait
        // either sees the flag or is woken by the notification.
        std::lock_guard<std::mutex> guard(m_commandLock);
        m_stop.store(true);
    }
    m_commandWake.notify_all();
    // The joins run without m_commandLock, because the player needs that lock to get out of its
    // wait and see the flag.
    if (m_thread.joinable())
        m_thread.join();
    if (m_indexer.joinable())
        m_indexer.join();
    m_playing.store(false);
}

void FileLoader::waitForFinished()
{
    std::unique_lock<std::mutex> lock(m_idleLock);
    m_idleChanged.wait(lock, [this] { return m_indexDone.load() && m_playerIdle.load(); });
}

void FileLoader::setIdle(std::atomic<bool>& flag, bool on)
{
    {
        // The flag changes under the lock the waiter tests it with, so the notification cannot
        // fall between its test and its sleep.
        std::lock_guard<std::mutex> guard(m_idleLock);
        flag.store(on);
    }
    m_idleChanged.notify_all();
}

void FileLoader::problem(const QString& msg)
{
    qCWarning(lcFiles) << msg;
    emit sigloadProblem(msg);
}

void FileLoader::post(const std::function<void(Commands&)>& change)
{
    {
        // The change runs with the lock held, so it must be short and must not call anything that
        // takes m_commandLock again.
        std::lock_guard<std::mutex> guard(m_commandLock);
        change(m_commands);
    }
    m_commandWake.notify_all();
}

void FileLoader::play()
{
    post([](Commands& c) { c.playing = true; c.changed = true; });
}

void FileLoader::pause()
{
    post([](Commands& c) { c.playing = false; c.changed = true; });
}

void FileLoader::setSpeed(double speed)
{
    // 0.5 becomes 1, 50 becomes 20, and zero or a negative value becomes 0, which turns pacing
    // off.
    const double s = speed > 0.0 ? std::clamp(speed, 1.0, kMaxSpeed) : 0.0;
    m_defaultSpeed = s;
    post([s](Commands& c) { c.speed = s; c.changed = true; });
}

void FileLoader::seekTime(qint64 timeUs)
{
    // Each kind of seek clears the other, so the latest request wins when several arrive before
    // the player looks. INT64_MIN and -1 mean that none is waiting.
    post([timeUs](Commands& c) { c.seekTimeUs = timeUs; c.seekPing = -1; });
}

void FileLoader::seekPing(qint64 ping)
{
    post([ping](Commands& c) { c.seekPing = std::max<qint64>(ping, 0); c.seekTimeUs = INT64_MIN; });
}

void FileLoader::step(int pings)
{
    // Steps add up until the player takes them: two calls of step(1) move two pings, and step(1)
    // followed by step(-1) only pauses.
    post([pings](Commands& c) { c.steps += pings; c.playing = false; c.changed = true; });
}

void FileLoader::wake()
{
    post([](Commands&) {});
}

bool FileLoader::startLoad(QString filePath)
{
    // Must come before anything else here, since the old threads use the index, the path and the
    // flags reset below. A file that then fails to open leaves the previous index in place, but
    // its replay has ended.
    stop();
    m_stop.store(false);

    const QString path = localFilePathFromUrl(filePath);
    auto reader = std::make_shared<FrameReader>();
    if (!reader->open(path)) {
        switch (reader->openError()) {
        case FrameReader::OpenError::Suffix:
            qCDebug(lcFiles) << "读取文件失败，文件后缀必须为DB 或XTF";
            emit sigloadProblem(tr("读取文件失败，文件后缀必须为DB 或XTF"));
            break;
        case FrameReader::OpenError::CannotOpen:
            qCDebug(lcFiles) << "Failed to open file:" << path;
            emit sigloadProblem(tr("打开文件失败：%1（%2）").arg(path, reader->fileError()));
            break;
        case FrameReader::OpenError::ShortXtfHeader:
            qCDebug(lcFiles) << "读xtf 文件失败，检查文件长度是否小于1024字节";
            emit sigloadProblem(tr("读取XTF文件失败，文件头不足1024字节：%1").arg(path));
            break;
        case FrameReader::OpenError::XtfHeaderRefused:
        case FrameReader::OpenError::None:
            qCDebug(lcFiles) << "打开解码器失败";
            emit sigloadProblem(tr("无法识别的XTF文件头：%1").arg(path));
            break;
        }
        return false;
    }
    // The indexer gets a reader of its own because each thread moves through the file at its own
    // pace. If this second open fails the replay still runs, but with an empty index, so seeks
    // show nothing new.
    auto indexReader = std::make_shared<FrameReader>();
    const bool indexOpen = indexReader->open(path);

    m_index.clear();
    {
        std::lock_guard<std::mutex> guard(m_commandLock);
        // Drops commands left from the previous load, so an old pause or seek does not act on this
        // file; only the chosen speed is carried over.
        m_commands = Commands();
        m_commands.speed = m_defaultSpeed;
    }
    m_fed.store(-1);
    m_path = path;
    m_failureTold.store(false);
    m_playing.store(true);
    // Both flags are lowered before the threads start. Lowered later, they could overwrite a
    // thread's own report that it is done, and waitForFinished() would wait for nothing.
    m_playerIdle.store(false);
    m_indexDone.store(false);
    if (indexOpen)
        m_indexer = std::thread(&FileLoader::runIndexer, this, std::move(indexReader), path);
    else
        setIdle(m_indexDone, true);
    m_thread = std::thread(&FileLoader::runPlayer, this, std::move(reader));
    return true;
}

void FileLoader::runIndexer(std::shared_ptr<FrameReader> reader, QString path)
{
    reader->setStopFlag(&m_stop);
    FrameReader::Frame frame;
    int64_t lastReport = steadyUs();
    while (reader->next(frame)) {
        m_index.add(frame.header, reader->frameOffset());
        if (const int64_t now = steadyUs(); now - lastReport > 100'000) {
            lastReport = now;
            emit sigindexProgress(m_index.size(), m_index.firstTimeUs(), m_index.lastTimeUs(), false);
        }
    }
    // A stopped walk has seen only part of the file, so the index is not declared whole and no
    // conclusions about the file are told.
    if (!m_stop.load()) {
        m_index.finish();
        emit sigindexProgress(m_index.size(), m_index.firstTimeUs(), m_index.lastTimeUs(), true);
        if (m_engine)
            tellProblems(*reader, path, m_index.size());
    }
    // Set after a stop as well, otherwise waitForFinished() would hang on an index that no longer
    // grows.
    setIdle(m_indexDone, true);
}

void FileLoader::runPlayer(std::shared_ptr<FrameReader> reader)
{
    reader->setStopFlag(&m_stop);
    Player(*this, *reader).run();
    m_playing.store(false);
    setIdle(m_playerIdle, true);
}

bool FileLoader::Player::readAhead()
{
    // A ping stays pending until feed() takes it, so the loop can wait, handle commands and call
    // this again without skipping one.
    if (m_pending)
        return true;
    if (!m_reader.next(m_frame))
        return false;
    m_pending = true;
    m_pendingPing = m_nextPing++;
    m_pendingUs = ReplayIndex::pingTimeUs(m_frame.header, m_lastReadUs);
    m_lastReadUs = m_pendingUs;
    return true;
}

bool FileLoader::Player::feed(bool announce)
{
    DrawingEngine* engine = m_l.m_engine;
    if (!engine) {
        qCDebug(lcFiles) << "绘图引擎未设置，不进行任何操作";
        return false;
    }
    // Only the frame's own bytes are handed over; a header asking for more rows
    // than the frame carries must not make the engine read past them.
    ScanRow row = rowFromHeader(m_frame.header, playbackSpeed(m_frame.header));
    // Placed before it is handed on, so the engine and the tap receive the same row.
    m_l.m_navigation.place(row, m_frame.header);
    engine->addRow(row, m_frame.data, m_frame.size);
    tap(row);
    m_pending = false;
    m_shown = m_pendingPing;
    m_shownUs = m_pendingUs;
    // A seek redraws up to m_seekRows pings without announcing them; refill() then sends the new
    // extent once and seekTo() sends a single header.
    if (announce) {
        const auto limits = engine->pathOffLimits();
        emit m_l.sigsidescanPathOffLimits(limits.first, limits.second);
        emit m_l.sigpackageInfo(m_frame.header);
        ++m_handed;
    }
    // Once announced: whoever reads it finds the ping's header sent.
    m_l.m_fed.store(m_shown);
    return true;
}

void FileLoader::Player::tap(const ScanRow& row)
{
    PingTap* tap = m_l.m_tap.load();
    if (!tap || m_pendingPing < 0)
        return;
    const size_t ping = size_t(m_pendingPing);
    // Doubling keeps the number of reallocations low: pings 0, 1 and 2 grow the list to 1, 2 and 4
    // entries. New entries start as false.
    if (ping >= m_tapped.size())
        m_tapped.resize(std::max(ping + 1, m_tapped.size() * 2));
    if (m_tapped[ping])
        return;
    // Marked only when a tap is present, so a ping that passed without one can still be handed
    // over if it is drawn again.
    m_tapped[ping] = true;
    tap->tapPing(row, m_frame.header, m_frame.data, m_frame.size, PingTap::Source::Playback);
}

void FileLoader::Player::reportPosition(bool now)
{
    // Uses the real steady clock rather than m_clock, so the limit of one report per 50 ms holds
    // even when the replay clock is replaced.
    const int64_t t = steadyUs();
    if (!now && t - m_lastReportUs < kPositionEveryUs)
        return;
    m_lastReportUs = t;
    emit m_l.sigreplayPosition(m_shown, m_shownUs);
}

void FileLoader::Player::reportState()
{
    m_l.m_playing.store(m_playing);
    emit m_l.sigreplayState(m_playing, m_speed, m_atEnd);
}

void FileLoader::Player::finishFirstPass()
{
    // The end can be reached again after a seek back, and run() calls this on its way out too; the
    // flag keeps the signal to one per load.
    if (m_finished)
        return;
    m_finished = true;
    emit m_l.sigloadFinished(m_handed);
}

bool FileLoader::Player::refill(int64_t ping)
{
    const ReplayIndex& index = m_l.m_index;
    const int64_t count = index.size();
    if (count == 0 || !m_l.m_engine)
        return false;
    // The index may still be growing, so a seek beyond what it holds so far lands on the last ping
    // indexed.
    ping = std::clamp<int64_t>(ping, 0, count - 1);
    // With 2000 rows, seeking ping 5000 takes pings 3001 to 5000, and seeking ping 10 takes 0 to
    // 10. The reader is moved before the engine is touched, so a failed seek leaves the waterfall
    // as it was.
    const std::vector<ReplayIndex::Ping> pings = index.range(std::max<int64_t>(0, ping - m_l.m_seekRows + 1), ping);
    if (pings.empty() || !m_reader.seek(pings.front().offset))
        return false;
    const int64_t first = ping - int64_t(pings.size()) + 1;
    m_l.m_engine->restartAt(pings.front().pathBefore, pings.front().timeBefore);
    m_l.m_navigation.reset();
    m_pending = false;
    m_nextPing = first;
    // readAhead() times a ping from the one before it, so the time just before the first ping is
    // set here, or -1 when the file starts with it. The loop then replaces the result with the
    // index's time.
    m_lastReadUs = first > 0 ? pings.front().timeUs - 1 : -1;
    bool warned = false;
    for (const ReplayIndex::Ping& p : pings) {
        if (!readAhead())
            break;
        m_pendingUs = p.timeUs;   // the index's time: the same rule over the same pings
        m_lastReadUs = p.timeUs;
        if (m_frame.header.frameSerialNum != p.frameNumber && !warned) {
            warned = true;
            qCWarning(lcFiles) << "回放定位后的帧号与索引不符" << m_frame.header.frameSerialNum << p.frameNumber;
        }
        feed(false);
    }
    // The replay no longer stands at the end, so a later play() goes on from the ping sought
    // instead of returning to the first.
    m_atEnd = false;
    const auto limits = m_l.m_engine->pathOffLimits();
    emit m_l.sigsidescanPathOffLimits(limits.first, limits.second);
    return true;
}

void FileLoader::Player::seekTo(int64_t ping)
{
    // Told also when nothing could be shown (no index yet, the file gone), so
    // that whoever waits for the seek learns where the replay stands.
    refill(ping);
    emit m_l.sigreplaySought(m_shown, m_frame.header);
    reportPosition(true);
    // Done last, so the time the refill took does not count as replay time and cause a rush of
    // pings afterwards.
    reanchor();
}

void FileLoader::Player::run()
{
    {
        std::lock_guard<std::mutex> guard(m_l.m_commandLock);
        m_playing = m_l.m_commands.playing;
        m_speed = m_l.m_commands.speed;
    }
    reanchor();
    reportState();
    while (!m_l.m_stop.load()) {
        Commands c;
        {
            std::unique_lock<std::mutex> lock(m_l.m_commandLock);
            // One-shot commands are cleared in the same locked section that copies them, so one
            // posted while this pass works is kept for the next. playing and speed are lasting
            // settings and stay.
            c = m_l.m_commands;
            m_l.m_commands.seekPing = -1;
            m_l.m_commands.seekTimeUs = INT64_MIN;
            m_l.m_commands.steps = 0;
            m_l.m_commands.changed = false;
        }
        if (c.changed) {
            const bool resume = c.playing && !m_playing;
            m_playing = c.playing;
            m_speed = c.speed;
            // Play at the end of the file starts it again from the first ping.
            if (resume && m_atEnd)
                c.seekPing = 0;
            reanchor();
            reportState();
        }
        if (c.seekTimeUs != INT64_MIN)
            c.seekPing = m_l.m_index.pingAtTime(c.seekTimeUs);
        if (c.seekPing >= 0) {
            seekTo(c.seekPing);
            reportState();
        }
        // Steps forward read on through the file and announce each ping, stopping early at its
        // end. A step back redraws through the index instead: from ping 10, -3 seeks ping 7, and
        // going below 0 stops at the first ping.
        for (; c.steps > 0; --c.steps) {
            if (!readAhead() || !feed(true))
                break;
            reportPosition(true);
        }
        if (c.steps < 0 && m_shown >= 0)
            seekTo(std::max<int64_t>(0, m_shown + c.steps));
        if (c.changed || c.seekPing >= 0 || c.steps != 0)
            continue;   // look again before waiting: more may have come

        if (!m_playing) {
            reportPosition(true);
            m_l.setIdle(m_l.m_playerIdle, true);
            std::unique_lock<std::mutex> lock(m_l.m_commandLock);
            // Tests what the top of the loop clears, so a command posted just before the wait is
            // noticed and one already handled does not wake it again. The thread stays alive here
            // at the end of the file too, ready for a seek or play().
            m_l.m_commandWake.wait(lock, [this] {
                const Commands& n = m_l.m_commands;
                return m_l.m_stop.load() || n.changed || n.seekPing >= 0 || n.seekTimeUs != INT64_MIN || n.steps != 0;
            });
            m_l.m_playerIdle.store(false);
            continue;
        }
        if (!readAhead()) {
            // The index told what the file holds; a read that failed here (the
            // file changed since) is told as well, once.
            if (m_reader.failed())
                m_l.tellReadFailure(m_reader);
            m_playing = false;
            {
                // Stopped by itself: a later speed change must not start it again.
                std::lock_guard<std::mutex> guard(m_l.m_commandLock);
                m_l.m_commands.playing = false;
            }
            m_atEnd = true;
            reportPosition(true);
            reportState();
            finishFirstPass();
            continue;
        }
        if (m_speed > 0.0) {
            if (!m_anchored) {
                // The first ping is due at once; the others at their times after it.
                m_anchorFileUs = m_pendingUs;
                m_anchorWallUs = m_l.m_clock();
                m_anchored = true;
            }
            // A long gap is cut to kGapPlayedUs of wall time. At 4x the anchor is set 4,000,000 us
            // of file time before the ping, which makes it due after 1 s. m_gapPassed remembers
            // the ping, because moving the anchor again after every short wait would put off its
            // due time endlessly.
            if (m_shown >= 0 && m_pendingUs - m_shownUs > ReplayIndex::kGapUs && m_gapPassed != m_pendingPing) {
                m_gapPassed = m_pendingPing;
                m_anchorFileUs = m_pendingUs - int64_t(double(kGapPlayedUs) * m_speed);
                m_anchorWallUs = m_l.m_clock();
            }
            const int64_t now = m_l.m_clock();
            // With an anchor at file time 10 s, 3 s on the clock at 2x put the replay at 16 s;
            // pings up to that time are due.
            const double replayUs = double(m_anchorFileUs) + double(now - m_anchorWallUs) * m_speed;
            if (double(m_pendingUs) > replayUs) {
                // The distance in file time is divided by the speed: 40,000 us ahead at 4x is a
                // wait of 10,000 us, plus one to make up for the fraction cut off. The cap of 20
                // ms makes the loop read the clock again soon, as it may have been moved.
                const auto wait = std::chrono::microseconds(int64_t((double(m_pendingUs) - replayUs) / m_speed) + 1);
                std::unique_lock<std::mutex> lock(m_l.m_commandLock);
                m_l.m_commandWake.wait_for(lock, std::min<std::chrono::microseconds>(wait, kLongestWait), [this] {
                    const Commands& n = m_l.m_commands;
                    return m_l.m_stop.load() || n.changed || n.seekPing >= 0 || n.seekTimeUs != INT64_MIN
                        || n.steps != 0;
                });
                continue;
            }
        }
        if (!feed(true))
            break;
        // Paced replay reports each ping; at full speed the reports are limited, so they do not
        // flood the receiver.
        reportPosition(m_speed > 0.0);
        // The pause comes once per chunk read, not per ping, and is left out of paced replay,
        // which has waits of its own.
        if (m_speed == 0.0 && m_reader.chunksRead() != m_chunks) {
            m_chunks = m_reader.chunksRead();
            if (const int pause = m_l.m_chunkPauseMs.load(); pause > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    }
    // Covers a load ended by stop() or for want of an engine; after the end of the file was
    // reached it does nothing.
    finishFirstPass();
}

void FileLoader::tellReadFailure(const FrameReader& reader)
{
    // Both threads can meet the same read error. The exchange is atomic, so only the first to
    // arrive tells it.
    if (!m_failureTold.exchange(true))
        problem(tr("读取文件失败：%1（%2）").arg(m_path, reader.error()));
}

void FileLoader::tellProblems(const FrameReader& reader, const QString& path, int64_t pings)
{
    const FrameReader::Counts& c = reader.counts();
    if (reader.failed())
        tellReadFailure(reader);
    if (!reader.isXtf()) {
        if (c.trailingBytes > 0)
            problem(tr("文件末尾的数据包不完整，已忽略 %1 字节：%2").arg(c.trailingBytes).arg(path));
        if (c.badRecords > 0)
            problem(tr("%1 个数据包无法识别，已跳过：%2").arg(c.badRecords).arg(path));
        // An empty result is told only when no read failure already explains it.
        if (pings == 0 && !reader.failed())
            problem(tr("文件中没有可显示的声纳数据：%1").arg(path));
        return;
    }
    if (!reader.navigationError().isEmpty())
        problem(reader.navigationError() + QStringLiteral(": ") + path);
    if (c.damagedHeaders > 0)
        problem(tr("XTF文件中有 %1 个损坏的记录头（不是以0xFACE开头或长度无效），已跳过，第一个在第 %2 字节处：%3")
                    .arg(c.damagedHeaders)
                    .arg(c.firstDamageAt)
                    .arg(path));
    if (c.oversizeRecords > 0)
        problem(tr("%1 个XTF声纳记录超过 %2 字节，已跳过：%3")
                    .arg(c.oversizeRecords)
                    .arg(FrameReader::maxRecordBytes())
                    .arg(path));
    // cutAt is negative when the file is not cut. A cutSize of 0 is told as a plain truncation;
    // another value is the record length that runs past the end of the file, and is named in the
    // message.
    if (c.cutAt >= 0 && c.cutSize == 0)
        problem(tr("XTF文件在第 %1 字节处被截断：%2").arg(c.cutAt).arg(path));
    else if (c.cutAt >= 0)
        problem(tr("XTF文件第 %1 字节处的记录损坏：记录长度无效（%2 字节），超出文件末尾，文件在此被截断：%3")
                    .arg(c.cutAt)
                    .arg(c.cutSize)
                    .arg(path));
    if (c.badRecords > 0)
        problem(tr("%1 个XTF声纳记录无法解码，已跳过：%2").arg(c.badRecords).arg(path));
    // Left out when a read failure, a cut or damaged headers were told above, since those already
    // account for missing pings.
    if (pings == 0 && !reader.failed() && c.cutAt < 0 && c.damagedHeaders == 0)
        problem(tr("XTF文件中没有侧扫数据，无可显示的内容：%1").arg(path));
}

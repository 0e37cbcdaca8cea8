/*
 * Produces the text sentences of a simulated GPS receiver and writes them to a UDP target, a
 * pseudo-terminal or both. start() checks the configuration, opens the outputs, fixes the epoch
 * and launches one thread; run() then waits for each fix time, asks the track for the vessel's
 * state, adds noise or a spike and passes the formatted text to send(). Before the epoch it sends
 * sentences without a fix. The configuration and outputs are shared with the thread without a
 * lock, so they change only while it is not running; the spike list has its own mutex.
 */
#include "SimGpsFeed.h"

#include "geo/Geodesic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace sim {

namespace {

// XORs just the bytes given, so callers add a leading dollar sign afterwards to keep it out of the
// sum. "AB" gives 41 xor 42 = 03 in hex and comes back as "AB*03" plus CR LF.
std::string withChecksum(const std::string& covered)
{
    unsigned x = 0;
    for (char c : covered)
        x ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", x & 0xFFu);
    return covered + tail;
}

// ddmm.mmmmm with the minutes rounded before they are split, so 59.999999'
// becomes the next whole degree instead of "60.00000".
std::string nmeaAngle(double degrees, int degreeDigits)
{
    // Counts in units of 0.00001 minute. For 12 degrees 59.999999 minutes this rounds to 78000000,
    // so whole becomes 13 and minutes 0, printed as "1300.00000". The sign is dropped here;
    // callers add the hemisphere letter.
    const long long tenThousandths = std::llround(std::fabs(degrees) * 60.0 * 100000.0);
    const long long whole = tenThousandths / (60LL * 100000LL);
    const double minutes = double(tenThousandths - whole * 60LL * 100000LL) / 100000.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld%08.5f", degreeDigits, whole, minutes);
    return buf;
}

// Uses the variants that fill a struct of the caller, since plain gmtime() may share one static
// result between threads. The two take their arguments in opposite order.
std::tm utcParts(std::chrono::system_clock::time_point t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &tt);
#else
    gmtime_r(&tt, &parts);
#endif
    return parts;
}

} // namespace

SimGpsFeed::~SimGpsFeed()
{
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // first.
    stop();
}

std::string SimGpsFeed::rmcSentence(const SimVesselTrack::State& s, std::chrono::system_clock::time_point utc,
                                    const std::string& talker)
{
    const std::tm t = utcParts(utc);
    // Hundredths are cut off, not rounded, so 0.999 s prints as .99 and cannot spill into the next
    // second.
    const auto centis = std::chrono::duration_cast<std::chrono::milliseconds>(utc.time_since_epoch()).count() % 1000 / 10;
    char head[64];
    std::snprintf(head, sizeof head, "%sRMC,%02d%02d%02d.%02d,A,", talker.c_str(), t.tm_hour, t.tm_min, t.tm_sec,
                  int(centis));
    char tail[96];
    // Dividing by 0.514444 turns metres per second into knots, so 2.572 prints as 5.000. tm_mon
    // counts from 0 and tm_year from 1900, so 2024 is held as 124 and prints as 24.
    std::snprintf(tail, sizeof tail, ",%.3f,%.2f,%02d%02d%02d,,,A", s.speed / 0.514444, s.heading, t.tm_mday,
                  t.tm_mon + 1, t.tm_year % 100);
    const std::string body = std::string(head) + nmeaAngle(s.latitude, 2) + (s.latitude < 0 ? ",S," : ",N,")
        + nmeaAngle(s.longitude, 3) + (s.longitude < 0 ? ",W" : ",E") + tail;
    return "$" + withChecksum(body);
}

std::string SimGpsFeed::rmcNoFixSentence(std::chrono::system_clock::time_point utc, const std::string& talker)
{
    const std::tm t = utcParts(utc);
    char body[64];
    std::snprintf(body, sizeof body, "%sRMC,%02d%02d%02d.00,V,,,,,,,%02d%02d%02d,,,N", talker.c_str(), t.tm_hour,
                  t.tm_min, t.tm_sec, t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
    return "$" + withChecksum(body);
}

std::string SimGpsFeed::ggaSentence(const SimVesselTrack::State* s, std::chrono::system_clock::time_point utc,
                                    const std::string& talker)
{
    const std::tm t = utcParts(utc);
    char head[48];
    std::snprintf(head, sizeof head, "%sGGA,%02d%02d%02d.00,", talker.c_str(), t.tm_hour, t.tm_min, t.tm_sec);
    // The head already ends in a comma, so the first four commas here leave the four position
    // fields empty and the 0 lands in the quality field.
    if (!s)
        return "$" + withChecksum(std::string(head) + ",,,,0,00,99.9,,M,,M,,");
    return "$" + withChecksum(std::string(head) + nmeaAngle(s->latitude, 2) + (s->latitude < 0 ? ",S," : ",N,")
                              + nmeaAngle(s->longitude, 3) + (s->longitude < 0 ? ",W," : ",E,")
                              + "1,10,0.9,1.5,M,12.0,M,,");
}

std::string SimGpsFeed::sgpfpsSentence(const SimVesselTrack::State& s, std::chrono::system_clock::time_point utc)
{
    // GPS week and seconds of week, leap seconds ignored: only a plausible stamp.
    const double unix = std::chrono::duration<double>(utc.time_since_epoch()).count();
    // Moves the zero point from 1970 to 6 January 1980. Unix second 316569610 becomes 604810,
    // hence week 1 and 10 s into it.
    const double gps = unix - 315964800.0;
    const int week = int(gps / 604800.0);
    const double sow = gps - week * 604800.0;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "SGPFPS,%d,%.3f,%.3f,%.3f,%.3f,%.8f,%.8f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d,%d,%d",
                  week, sow, s.heading, 0.0, 0.0, s.latitude, s.longitude, 12.0, 0.0, 0.0,
                  s.velocityEast, s.velocityNorth, 0.0, 1.5, 12, 11, 4);
    return withChecksum(buf);
}

bool SimGpsFeed::start(const Config& config)
{
    // Ends an earlier run first, since its thread reads m_config without a lock. A refused
    // configuration therefore leaves the feed stopped even if it was running before.
    stop();
    m_config = config;
    m_error.clear();

    // The ranges are tested as "not within", so a NaN, which fails these comparisons, is refused
    // as well.
    if (!(config.rateHz >= 1.0 && config.rateHz <= 10.0)) {
        m_error = "GPS rate must be between 1 and 10 Hz";
        return false;
    }
    if (!(config.warmUpSeconds >= 0.0) || !(config.noiseMetres >= 0.0 && config.noiseMetres <= 1000.0)) {
        m_error = "GPS warm-up must be 0 s or more and noise between 0 and 1000 m";
        return false;
    }
    // Lets each sentence leave before the next fix is due: at 5 Hz the latency must stay below 0.2
    // s.
    if (!(config.latencySeconds >= 0.0 && config.latencySeconds < 1.0 / config.rateHz)) {
        m_error = "GPS latency must be from 0 to less than one fix period";
        return false;
    }
    if (!(config.spikeEverySeconds >= 0.0) || !(config.spikeMetres > 0.0 && config.spikeMetres <= 100000.0)) {
        m_error = "GPS spikes need a period of 0 s or more and a size from 0 to 100 km";
        return false;
    }
    if (const std::string why = SimVesselTrack::problem(config.track); !why.empty()) {
        m_error = "survey: " + why;
        return false;
    }
    if (!config.udpTarget && config.ptyPath.empty()) {
        m_error = "no GPS output: give a UDP target or a pty";
        return false;
    }
    if (config.udpTarget) {
        if ((config.udpTarget->ip >> 24) != 127 && !config.allowRemote) {
            m_error = "refusing to send GPS to non-loopback " + config.udpTarget->toString()
                + " (allow remote targets explicitly)";
            return false;
        }
        if (config.udpTarget->port == 0) {
            m_error = "GPS UDP target needs a port";
            return false;
        }
        if (!m_udp.open(net::Socket::Type::Udp)) {
            m_error = "cannot create UDP socket: " + m_udp.lastErrorString();
            return false;
        }
    }
    // From here on a failure has to call closeOutputs(), as the UDP socket may already be open.
    if (!config.ptyPath.empty()) {
#ifdef _WIN32
        m_error = "pseudo-terminals are not available on this system";
        closeOutputs();
        return false;
#else
        if (config.ptyPath == "auto") {
            // O_NOCTTY keeps this terminal from becoming the controlling one of the process. With
            // O_NONBLOCK a full buffer fails the write instead of holding up the feed.
            m_ptyFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char* slave = nullptr;
            // The slave side can be opened only after grantpt() and unlockpt() succeed. ptsname()
            // may return a static buffer, so the name is copied into m_ptySlave below.
            if (m_ptyFd >= 0 && grantpt(m_ptyFd) == 0 && unlockpt(m_ptyFd) == 0)
                slave = ptsname(m_ptyFd);
            if (!slave) {
                m_error = std::string("cannot open a pseudo-terminal pair: ") + std::strerror(errno);
                closeOutputs();
                return false;
            }
            m_ptySlave = slave;
            // Raw and without echo from the start: sentences written before the
            // receiver opens the slave arrive unchanged and nothing piles up
            // in our own read queue.
            termios tio{};
            if (tcgetattr(m_ptyFd, &tio) == 0) {
                cfmakeraw(&tio);
                tcsetattr(m_ptyFd, TCSANOW, &tio);
            }
        } else {
            // Non-blocking: with nobody reading, sentences are dropped instead of
            // stalling the feed.
            m_ptyFd = ::open(config.ptyPath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
            if (m_ptyFd < 0) {
                m_error = "cannot open " + config.ptyPath + ": " + std::strerror(errno);
                closeOutputs();
                return false;
            }
            m_ptySlave = config.ptyPath;
        }
#endif
    }

    // A default time point means unset, and only then does warmUpSeconds count. With a given epoch
    // the phase without a fix lasts until that moment, and an epoch in the past gives fixes from
    // the start.
    m_epoch = config.epoch != std::chrono::system_clock::time_point{}
        ? config.epoch
        : std::chrono::system_clock::now()
            + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(config.warmUpSeconds));
    {
        std::lock_guard<std::mutex> lock(m_spikeLock);
        m_spikes.clear();
    }
    // Set before the thread starts, because run() returns at once if it finds false. The epoch has
    // to be in place by then too.
    m_running = true;
    m_thread = std::thread(&SimGpsFeed::run, this);
    return true;
}

void SimGpsFeed::stop()
{
    // The order matters: clear the flag, join, then close, so the thread cannot write to a closed
    // descriptor. Without a running thread joinable() is false, so repeated calls do no harm.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    closeOutputs();
}

void SimGpsFeed::closeOutputs()
{
    m_udp.close();
#ifndef _WIN32
    if (m_ptyFd >= 0)
        ::close(m_ptyFd);
#endif
    // Marks the descriptor as gone, so a second call does not close a number that may belong to
    // another file by then.
    m_ptyFd = -1;
    m_ptySlave.clear();
}

void SimGpsFeed::send(const std::string& sentence)
{
    if (m_config.udpTarget && m_udp.isOpen())
        m_udp.sendTo(sentence.data(), sentence.size(), *m_config.udpTarget);
#ifndef _WIN32
    if (m_ptyFd >= 0) {
        const ssize_t n = ::write(m_ptyFd, sentence.data(), sentence.size());
        (void)n;   // a full pty drops the sentence, like a serial line nobody reads
    }
#endif
    ++m_sent;
}

std::vector<int64_t> SimGpsFeed::spikeTimesUs() const
{
    std::lock_guard<std::mutex> lock(m_spikeLock);
    return m_spikes;
}

void SimGpsFeed::run()
{
    using namespace std::chrono;
    const SimVesselTrack track(m_config.track);
    // Times are whole microseconds since 1970 and fixes fall on multiples of this period. At 5 Hz,
    // a clock at 10.3 s is in period 51, so the first fix is at 10.4 s.
    const int64_t periodUs = std::max<int64_t>(1, llround(1e6 / m_config.rateHz));
    const int64_t latencyUs = llround(m_config.latencySeconds * 1e6);
    const int64_t epochUs = duration_cast<microseconds>(m_epoch.time_since_epoch()).count();
    const int64_t spikeUs = llround(m_config.spikeEverySeconds * 1e6);
    std::mt19937 rng(m_config.noiseSeed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto utcNowUs = [] { return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(); };
    // The first fix on the grid after now.
    int64_t fixUs = (utcNowUs() / periodUs + 1) * periodUs;
    int64_t lastSpikeSlot = 0;
    while (m_running) {
        // Sleep in short steps so stop() is quick at 1 Hz too.
        while (m_running && utcNowUs() < fixUs + latencyUs)
            std::this_thread::sleep_for(
                std::min<microseconds>(microseconds(fixUs + latencyUs - utcNowUs()), milliseconds(20)));
        if (!m_running)
            break;
        // The sentences carry the time of the fix, not of sending, so the latency shows to a
        // receiver as age.
        const auto utc = system_clock::time_point(duration_cast<system_clock::duration>(microseconds(fixUs)));
        const double elapsed = double(fixUs - epochUs) / 1e6;
        if (elapsed < 0.0) {
            // No fix yet: a receiver still talks, with status V and empty fields.
            const std::string rmc = rmcNoFixSentence(utc, m_config.talker);
            send(m_config.bundle ? ggaSentence(nullptr, utc, m_config.talker) + rmc : rmc);
        } else {
            SimVesselTrack::State state = track.at(elapsed);
            double east = 0.0, north = 0.0;
            // Numbers are drawn only with noise switched on, north before east; changing that
            // order changes the errors a given seed produces.
            if (m_config.noiseMetres > 0.0) {
                north = m_config.noiseMetres * noise(rng);
                east = m_config.noiseMetres * noise(rng);
            }
            // The first fix of every spike period after the first is thrown off.
            const int64_t slot = spikeUs > 0 ? (fixUs - epochUs) / spikeUs : 0;
            // With a spike every 10 s at 1 Hz and the epoch on a whole second, the fixes at 10 s,
            // 20 s and so on are hit. Slots skipped during a stall give one spike, not several.
            if (slot > lastSpikeSlot) {
                lastSpikeSlot = slot;
                east += m_config.spikeMetres;
                std::lock_guard<std::mutex> lock(m_spikeLock);
                m_spikes.push_back(fixUs);
            }
            // Only the position moves; speed and heading stay those of the track.
            if (east != 0.0 || north != 0.0) {
                const Geodesic::Point p = Geodesic::offset(state.latitude, state.longitude, east, north);
                state.latitude = p.latitude;
                state.longitude = p.longitude;
            }
            const std::string rmc = rmcSentence(state, utc, m_config.talker);
            send(m_config.bundle ? ggaSentence(&state, utc, m_config.talker) + rmc : rmc);
            if (m_config.sgpfps)
                send(sgpfpsSentence(state, utc));
        }
        // Steps from the planned fix, not from the clock, so late wake-ups do not add up and the
        // grid holds.
        fixUs += periodUs;
        // Far behind (a stalled machine): go on from now rather than in a burst.
        if (fixUs + latencyUs < utcNowUs() - periodUs)
            fixUs = (utcNowUs() / periodUs + 1) * periodUs;
    }
}

} // namespace sim

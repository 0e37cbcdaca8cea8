/*
 * Takes over the fields of an incoming frame header and announces just the ones that differ from
 * what is held. Two paths write the same members: fUpdate copies a whole header, while the setters
 * change one property each. Both follow one pattern: compare, store, then emit, so a handler that
 * reads the property back gets the new value. Integers and byte arrays are compared exactly,
 * floating-point values through fuzzyEqual, and device names in a padded 16-byte form. Because the
 * rules are written out in both paths, a new tolerance or conversion has to be made in the setter
 * and in fUpdate alike.
 */
#include "showClass/DevInfo.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace {

// Equal when |a - b| * k <= min(|a|, |b|): relative tolerance, and any change
// away from or to exactly zero counts.
template <typename T>
bool fuzzyEqual(T a, T b, double k)
{
    // Widened first, so that the difference of two floats is taken in double and is not rounded to
    // float before it is scaled.
    const double da = double(a), db = double(b);
    // With k = 100000, 1500 against 1500.01 gives about 1000 <= 1500, so equal, while 1500.02
    // gives about 2000 and counts as a change. Two zeros give 0 <= 0 and are equal. NaN makes the
    // comparison false, so a NaN is unequal even to another NaN.
    return std::abs(da - db) * k <= std::min(std::abs(da), std::abs(db));
}
// For float properties: about one part in 100,000, which is coarser than float's own rounding
// step.
constexpr double kFloatTolerance = 100000.0;
// For double properties: one part in 10^12, so a coordinate of 120 degrees still notifies on a
// step of 2e-10.
constexpr double kDoubleTolerance = 1e12;

// The 16-byte form of a device name: the bytes (at most 16) then zero padding.
QByteArray nameField(const char* data, qsizetype len)
{
    // Filled with zeros before the copy, so a short name needs no second step. A name of 16 bytes
    // or more fills the field and leaves no zero at its end.
    QByteArray out(16, '\0');
    std::memcpy(out.data(), data, size_t(std::min<qsizetype>(len, 16)));
    return out;
}

} // namespace

// Qt must know the header type by its meta type before a queued connection can copy it into a call
// of fUpdate, hence the registration before the object can be connected.
DevInfo::DevInfo(QObject* parent) : QObject(parent)
{
    ZkSideScanSDK::registerPackageInfoMetaType();
}

void DevInfo::setPackType(int v)
{
    // The argument is narrowed before the comparison, so the check sees what would be stored. 300
    // is kept as 44; a second 300 is again 44 and emits nothing, whereas comparing the plain int
    // would notify each time.
    if (m_packType == quint8(v))
        return;
    m_packType = quint8(v);
    emit packTypeChanged();
}

void DevInfo::setDataWidth(int v)
{
    if (m_dataWidth == quint8(v))
        return;
    m_dataWidth = quint8(v);
    emit dataWidthChanged();
}

// Takes the bytes as given, whatever their length; there is no padding to a fixed size as in
// setDeviceName.
void DevInfo::setReserve1(const QByteArray& v)
{
    if (m_reserve1 == v)
        return;
    m_reserve1 = v;
    emit reserve1Changed();
}

void DevInfo::setNumPerRow(int v)
{
    // Same narrowing as in setPackType, here to 16 bits: 65537 is kept as 1, and -1 as 65535.
    if (m_numPerRow == quint16(v))
        return;
    m_numPerRow = quint16(v);
    emit numPerRowChanged();
}

void DevInfo::setNumPerCol(int v)
{
    if (m_numPerCol == quint16(v))
        return;
    m_numPerCol = quint16(v);
    emit numPerColChanged();
}

void DevInfo::setRowNumPerPack(int v)
{
    if (m_rowNumPerPack == quint16(v))
        return;
    m_rowNumPerPack = quint16(v);
    emit rowNumPerPackChanged();
}

void DevInfo::setRowSerialNum(int v)
{
    if (m_rowSerialNum == quint16(v))
        return;
    m_rowSerialNum = quint16(v);
    emit rowSerialNumChanged();
}

void DevInfo::setPackSerialNum(int v)
{
    if (m_packSerialNum == quint16(v))
        return;
    m_packSerialNum = quint16(v);
    emit packSerialNumChanged();
}

void DevInfo::setPackNumPerFrame(int v)
{
    if (m_packNumPerFrame == quint16(v))
        return;
    m_packNumPerFrame = quint16(v);
    emit packNumPerFrameChanged();
}

void DevInfo::setFrameSerialNum(uint v)
{
    if (m_frameSerialNum == quint32(v))
        return;
    m_frameSerialNum = quint32(v);
    emit frameSerialNumChanged();
}

void DevInfo::setReserve2(const QByteArray& v)
{
    if (m_reserve2 == v)
        return;
    m_reserve2 = v;
    emit reserve2Changed();
}

void DevInfo::setDeviceName(const QByteArray& v)
{
    // Brought to 16 bytes before the comparison, because the stored name has that form. A
    // three-letter name gets 13 zeros; compared unpadded, it would differ from its own stored copy
    // and notify on each call.
    const QByteArray field = nameField(v.constData(), v.size());
    if (m_deviceName == field)
        return;
    m_deviceName = field;
    emit deviceNameChanged();
}

void DevInfo::setReserve3(int v)
{
    if (m_reserve3 == quint8(v))
        return;
    m_reserve3 = quint8(v);
    emit reserve3Changed();
}

void DevInfo::setAcousticVelocity(float v)
{
    if (fuzzyEqual(m_acousticVelocity, v, kFloatTolerance))
        return;
    m_acousticVelocity = v;
    emit acousticVelocityChanged();
}

void DevInfo::setDataHeight(uint v)
{
    if (m_dataHeight == quint32(v))
        return;
    m_dataHeight = quint32(v);
    emit dataHeightChanged();
}

void DevInfo::setMaxDist(float v)
{
    // A value within the tolerance is dropped, not stored, so slow drift is measured from the last
    // announced value. From 100, a step to 100.0005 is ignored (50 <= 100), but reaching 100.002
    // is a change (200 > 100).
    if (fuzzyEqual(m_maxDist, v, kFloatTolerance))
        return;
    m_maxDist = v;
    emit maxDistChanged();
}

void DevInfo::setDistReso(float v)
{
    if (fuzzyEqual(m_distReso, v, kFloatTolerance))
        return;
    m_distReso = v;
    emit distResoChanged();
}

void DevInfo::setReserve4(const QByteArray& v)
{
    if (m_reserve4 == v)
        return;
    m_reserve4 = v;
    emit reserve4Changed();
}

void DevInfo::setLongitude(double v)
{
    if (fuzzyEqual(m_longitude, v, kDoubleTolerance))
        return;
    m_longitude = v;
    emit longitudeChanged();
}

void DevInfo::setLatitude(double v)
{
    if (fuzzyEqual(m_latitude, v, kDoubleTolerance))
        return;
    m_latitude = v;
    emit latitudeChanged();
}

void DevInfo::setYaw(float v)
{
    if (fuzzyEqual(m_yaw, v, kFloatTolerance))
        return;
    m_yaw = v;
    emit yawChanged();
}

void DevInfo::setPitch(float v)
{
    if (fuzzyEqual(m_pitch, v, kFloatTolerance))
        return;
    m_pitch = v;
    emit pitchChanged();
}

void DevInfo::setRoll(float v)
{
    if (fuzzyEqual(m_roll, v, kFloatTolerance))
        return;
    m_roll = v;
    emit rollChanged();
}

void DevInfo::setSpeed(float v)
{
    if (fuzzyEqual(m_speed, v, kFloatTolerance))
        return;
    m_speed = v;
    emit speedChanged();
}

void DevInfo::setDirection(double v)
{
    if (fuzzyEqual(m_direction, v, kDoubleTolerance))
        return;
    m_direction = v;
    emit directionChanged();
}

void DevInfo::setReserve5(int v)
{
    if (m_reserve5 == quint8(v))
        return;
    m_reserve5 = quint8(v);
    emit reserve5Changed();
}

void DevInfo::setWorkCycle(float v)
{
    if (fuzzyEqual(m_workCycle, v, kFloatTolerance))
        return;
    m_workCycle = v;
    emit workCycleChanged();
}

void DevInfo::setPower(int v)
{
    if (m_power == quint8(v))
        return;
    m_power = quint8(v);
    emit powerChanged();
}

void DevInfo::setReserve6(const QByteArray& v)
{
    if (m_reserve6 == v)
        return;
    m_reserve6 = v;
    emit reserve6Changed();
}

void DevInfo::setTVGA(float v)
{
    if (fuzzyEqual(m_TVGA, v, kFloatTolerance))
        return;
    m_TVGA = v;
    emit TVGAChanged();
}

void DevInfo::setTVGB(float v)
{
    if (fuzzyEqual(m_TVGB, v, kFloatTolerance))
        return;
    m_TVGB = v;
    emit TVGBChanged();
}

void DevInfo::setTVGC(float v)
{
    if (fuzzyEqual(m_TVGC, v, kFloatTolerance))
        return;
    m_TVGC = v;
    emit TVGCChanged();
}

void DevInfo::setBrightness(int v)
{
    if (m_brightness == quint8(v))
        return;
    m_brightness = quint8(v);
    emit brightnessChanged();
}

void DevInfo::setReserve7(const QByteArray& v)
{
    if (m_reserve7 == v)
        return;
    m_reserve7 = v;
    emit reserve7Changed();
}

void DevInfo::setAltitude(double v)
{
    // NaN is a regular value here, and fuzzyEqual calls two NaNs different. Without the first
    // test, a run of frames with no altitude would emit altitudeChanged each time. Going from NaN
    // to a number, or back, fails both tests and is announced.
    if ((std::isnan(v) && std::isnan(m_altitude)) || fuzzyEqual(m_altitude, v, kDoubleTolerance))
        return;
    m_altitude = v;
    emit altitudeChanged();
}

void DevInfo::setPress(float v)
{
    if (fuzzyEqual(m_press, v, kFloatTolerance))
        return;
    m_press = v;
    emit pressChanged();
}

void DevInfo::setReserve8(const QByteArray& v)
{
    if (m_reserve8 == v)
        return;
    m_reserve8 = v;
    emit reserve8Changed();
}

void DevInfo::setSigModel(int v)
{
    if (m_sigModel == quint8(v))
        return;
    m_sigModel = quint8(v);
    emit sigModelChanged();
}

void DevInfo::setDynImprove(int v)
{
    if (m_dynImprove == quint8(v))
        return;
    m_dynImprove = quint8(v);
    emit dynImproveChanged();
}

void DevInfo::setChirpPulstT(uint v)
{
    if (m_chirpPulstT == quint32(v))
        return;
    m_chirpPulstT = quint32(v);
    emit chirpPulstTChanged();
}

void DevInfo::setReserve9(const QByteArray& v)
{
    if (m_reserve9 == v)
        return;
    m_reserve9 = v;
    emit reserve9Changed();
}

void DevInfo::setTvgSet(int v)
{
    if (m_tvgSet == quint8(v))
        return;
    m_tvgSet = quint8(v);
    emit tvgSetChanged();
}

// Decodes the stored bytes on each call and caches nothing, so the text follows reserve4 whichever
// path wrote it.
QString DevInfo::receptionTimeText() const
{
    // Stays 0 when reserve4 holds fewer than eight bytes, which setReserve4 allows, and so ends in
    // the "unknown" text below.
    int64_t us = 0;
    // Copied with memcpy since the byte array promises no alignment for a 64-bit read. The bytes
    // are taken in the machine's own byte order, and bytes after the eighth are ignored.
    if (m_reserve4.size() >= qsizetype(sizeof us))
        std::memcpy(&us, m_reserve4.constData(), sizeof us);
    if (us <= 0)
        return tr("未知");
    // The stamp counts microseconds and Qt wants milliseconds: 90,500,000 becomes 90,500, shown as
    // 00:01:30 after the epoch with the half second cut off. Qt::UTC keeps the result independent
    // of the computer's time zone.
    return QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Signals go out between the assignments, so a directly connected handler sees the new values of
// fields already passed and the previous frame's values of those still to come. Of the reserve
// fields only reserve4 is taken over; the others, and the altitude, keep what their setters gave
// them.
void DevInfo::fUpdate(ZkSideScanSDK::packageInfo h)
{
    // Each field in declaration order, notified at once when it changed.
    if (!(m_packType == h.packType)) {
        m_packType = h.packType;
        emit packTypeChanged();
    }
    if (!(m_dataWidth == h.dataWidth)) {
        m_dataWidth = h.dataWidth;
        emit dataWidthChanged();
    }
    if (!(m_numPerRow == h.numPerRow)) {
        m_numPerRow = h.numPerRow;
        emit numPerRowChanged();
    }
    if (!(m_numPerCol == h.numPerCol)) {
        m_numPerCol = h.numPerCol;
        emit numPerColChanged();
    }
    if (!(m_rowNumPerPack == h.rowNumPerPack)) {
        m_rowNumPerPack = h.rowNumPerPack;
        emit rowNumPerPackChanged();
    }
    if (!(m_rowSerialNum == h.rowSerialNum)) {
        m_rowSerialNum = h.rowSerialNum;
        emit rowSerialNumChanged();
    }
    if (!(m_packSerialNum == h.packSerialNum)) {
        m_packSerialNum = h.packSerialNum;
        emit packSerialNumChanged();
    }
    if (!(m_packNumPerFrame == h.packNumPerFrame)) {
        m_packNumPerFrame = h.packNumPerFrame;
        emit packNumPerFrameChanged();
    }
    if (!(m_frameSerialNum == h.frameSerialNum)) {
        m_frameSerialNum = h.frameSerialNum;
        emit frameSerialNumChanged();
    }
    {
        // All 16 bytes count in the comparison, including those behind a terminating zero.
        const QByteArray name = nameField(h.deviceName, sizeof h.deviceName);
        if (m_deviceName != name) {
            m_deviceName = name;
            emit deviceNameChanged();
        }
    }
    if (!(fuzzyEqual(m_acousticVelocity, h.acousticVelocity, kFloatTolerance))) {
        m_acousticVelocity = h.acousticVelocity;
        emit acousticVelocityChanged();
    }
    if (!(m_dataHeight == h.dataHeight)) {
        m_dataHeight = h.dataHeight;
        emit dataHeightChanged();
    }
    if (!(fuzzyEqual(m_maxDist, h.maxDist, kFloatTolerance))) {
        m_maxDist = h.maxDist;
        emit maxDistChanged();
    }
    if (!(fuzzyEqual(m_distReso, h.distReso, kFloatTolerance))) {
        m_distReso = h.distReso;
        emit distResoChanged();
    }
    {
        // The reception time stamp, shown by the navigation pane.
        const QByteArray stamp(reinterpret_cast<const char*>(h.reserve4), sizeof h.reserve4);
        // The stamp is built with an explicit length, so zero bytes inside it do not cut it short.
        // The comparison is bytewise: a step of one microsecond notifies, even though the text
        // shows whole seconds.
        if (m_reserve4 != stamp) {
            m_reserve4 = stamp;
            emit reserve4Changed();
        }
    }
    // Longitude is announced before latitude is stored. A handler of longitudeChanged that reads
    // both can pair the new longitude with the old latitude until latitudeChanged follows.
    if (!(fuzzyEqual(m_longitude, h.longitude, kDoubleTolerance))) {
        m_longitude = h.longitude;
        emit longitudeChanged();
    }
    if (!(fuzzyEqual(m_latitude, h.latitude, kDoubleTolerance))) {
        m_latitude = h.latitude;
        emit latitudeChanged();
    }
    if (!(fuzzyEqual(m_yaw, h.yaw, kFloatTolerance))) {
        m_yaw = h.yaw;
        emit yawChanged();
    }
    if (!(fuzzyEqual(m_pitch, h.pitch, kFloatTolerance))) {
        m_pitch = h.pitch;
        emit pitchChanged();
    }
    if (!(fuzzyEqual(m_roll, h.roll, kFloatTolerance))) {
        m_roll = h.roll;
        emit rollChanged();
    }
    if (!(fuzzyEqual(m_speed, h.speed, kFloatTolerance))) {
        m_speed = h.speed;
        emit speedChanged();
    }
    // The template takes both arguments as one type, so the header's value is converted to the
    // property's double, and the finer double tolerance applies.
    if (!(fuzzyEqual(m_direction, double(h.direction), kDoubleTolerance))) {
        m_direction = double(h.direction);
        emit directionChanged();
    }
    if (!(fuzzyEqual(m_workCycle, h.workCycle, kFloatTolerance))) {
        m_workCycle = h.workCycle;
        emit workCycleChanged();
    }
    if (!(m_power == h.power)) {
        m_power = h.power;
        emit powerChanged();
    }
    if (!(fuzzyEqual(m_TVGA, h.TVGA, kFloatTolerance))) {
        m_TVGA = h.TVGA;
        emit TVGAChanged();
    }
    if (!(fuzzyEqual(m_TVGB, h.TVGB, kFloatTolerance))) {
        m_TVGB = h.TVGB;
        emit TVGBChanged();
    }
    if (!(fuzzyEqual(m_TVGC, h.TVGC, kFloatTolerance))) {
        m_TVGC = h.TVGC;
        emit TVGCChanged();
    }
    if (!(m_brightness == h.brightness)) {
        m_brightness = h.brightness;
        emit brightnessChanged();
    }
    // The altitude does not come with the header and is left alone here; it changes through
    // setAltitude only.
    if (!(fuzzyEqual(m_press, h.press, kFloatTolerance))) {
        m_press = h.press;
        emit pressChanged();
    }
    if (!(m_sigModel == h.sigModel)) {
        m_sigModel = h.sigModel;
        emit sigModelChanged();
    }
    if (!(m_dynImprove == h.dynImprove)) {
        m_dynImprove = h.dynImprove;
        emit dynImproveChanged();
    }
    if (!(m_chirpPulstT == h.chirpPulstT)) {
        m_chirpPulstT = h.chirpPulstT;
        emit chirpPulstTChanged();
    }
    if (!(m_tvgSet == h.tvgSet)) {
        m_tvgSet = h.tvgSet;
        emit tvgSetChanged();
    }
}

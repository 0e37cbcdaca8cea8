/*
 * Holds the latest header values as Qt properties that QML can bind to. Whole headers arrive
 * through the fUpdate slot, single values through the setters, and both end in the same private
 * members, which the getters read. The change signals carry no value, so a receiver calls the
 * getter. The altitude and most reserve fields lie outside fUpdate and depend on their setters.
 * Before the first header the getters return the initial values given at the members.
 */
#pragma once
// Mirror of the newest frame header for the UI: one property per header field,
// each notifying only when its value really changes, so bindings on slowly
// changing settings are not re-evaluated at the frame rate.
// (The property list is long but flat; generated once, kept by hand.)

#include "sdk/packageInfo.h"

#include <QByteArray>
#include <QObject>
#include <limits>

// The members have no lock, so updates, setters and reads belong on the object's own thread. A
// header produced on another thread should reach fUpdate through a queued connection.
class DevInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int packType READ packType WRITE setPackType NOTIFY packTypeChanged)
    Q_PROPERTY(int dataWidth READ dataWidth WRITE setDataWidth NOTIFY dataWidthChanged)
    Q_PROPERTY(QByteArray reserve1 READ reserve1 WRITE setReserve1 NOTIFY reserve1Changed)
    Q_PROPERTY(int numPerRow READ numPerRow WRITE setNumPerRow NOTIFY numPerRowChanged)
    Q_PROPERTY(int numPerCol READ numPerCol WRITE setNumPerCol NOTIFY numPerColChanged)
    Q_PROPERTY(int rowNumPerPack READ rowNumPerPack WRITE setRowNumPerPack NOTIFY rowNumPerPackChanged)
    Q_PROPERTY(int rowSerialNum READ rowSerialNum WRITE setRowSerialNum NOTIFY rowSerialNumChanged)
    Q_PROPERTY(int packSerialNum READ packSerialNum WRITE setPackSerialNum NOTIFY packSerialNumChanged)
    Q_PROPERTY(int packNumPerFrame READ packNumPerFrame WRITE setPackNumPerFrame NOTIFY packNumPerFrameChanged)
    Q_PROPERTY(uint frameSerialNum READ frameSerialNum WRITE setFrameSerialNum NOTIFY frameSerialNumChanged)
    Q_PROPERTY(QByteArray reserve2 READ reserve2 WRITE setReserve2 NOTIFY reserve2Changed)
    Q_PROPERTY(QByteArray deviceName READ deviceName WRITE setDeviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(int reserve3 READ reserve3 WRITE setReserve3 NOTIFY reserve3Changed)
    Q_PROPERTY(float acousticVelocity READ acousticVelocity WRITE setAcousticVelocity NOTIFY acousticVelocityChanged)
    Q_PROPERTY(uint dataHeight READ dataHeight WRITE setDataHeight NOTIFY dataHeightChanged)
    Q_PROPERTY(float maxDist READ maxDist WRITE setMaxDist NOTIFY maxDistChanged)
    Q_PROPERTY(float distReso READ distReso WRITE setDistReso NOTIFY distResoChanged)
    Q_PROPERTY(QByteArray reserve4 READ reserve4 WRITE setReserve4 NOTIFY reserve4Changed)
    // reserve4 read as the frame's reception time, UTC: "yyyy-MM-dd HH:mm:ss", or
    // "unknown" (translated) for frames recorded before it was stamped.
    Q_PROPERTY(QString receptionTimeText READ receptionTimeText NOTIFY reserve4Changed)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY longitudeChanged)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY latitudeChanged)
    Q_PROPERTY(float yaw READ yaw WRITE setYaw NOTIFY yawChanged)
    Q_PROPERTY(float pitch READ pitch WRITE setPitch NOTIFY pitchChanged)
    Q_PROPERTY(float roll READ roll WRITE setRoll NOTIFY rollChanged)
    Q_PROPERTY(float speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(double direction READ direction WRITE setDirection NOTIFY directionChanged)
    Q_PROPERTY(int reserve5 READ reserve5 WRITE setReserve5 NOTIFY reserve5Changed)
    Q_PROPERTY(float workCycle READ workCycle WRITE setWorkCycle NOTIFY workCycleChanged)
    Q_PROPERTY(int power READ power WRITE setPower NOTIFY powerChanged)
    Q_PROPERTY(QByteArray reserve6 READ reserve6 WRITE setReserve6 NOTIFY reserve6Changed)
    Q_PROPERTY(float TVGA READ TVGA WRITE setTVGA NOTIFY TVGAChanged)
    Q_PROPERTY(float TVGB READ TVGB WRITE setTVGB NOTIFY TVGBChanged)
    Q_PROPERTY(float TVGC READ TVGC WRITE setTVGC NOTIFY TVGCChanged)
    Q_PROPERTY(int brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(QByteArray reserve7 READ reserve7 WRITE setReserve7 NOTIFY reserve7Changed)
    Q_PROPERTY(float press READ press WRITE setPress NOTIFY pressChanged)
    // Not in the header: the height above the seabed the bottom detection found
    // in the frame (NaN: none), set with the header by the wiring.
    Q_PROPERTY(double altitude READ altitude WRITE setAltitude NOTIFY altitudeChanged)
    Q_PROPERTY(QByteArray reserve8 READ reserve8 WRITE setReserve8 NOTIFY reserve8Changed)
    Q_PROPERTY(int sigModel READ sigModel WRITE setSigModel NOTIFY sigModelChanged)
    Q_PROPERTY(int dynImprove READ dynImprove WRITE setDynImprove NOTIFY dynImproveChanged)
    Q_PROPERTY(uint chirpPulstT READ chirpPulstT WRITE setChirpPulstT NOTIFY chirpPulstTChanged)
    Q_PROPERTY(QByteArray reserve9 READ reserve9 WRITE setReserve9 NOTIFY reserve9Changed)
    Q_PROPERTY(int tvgSet READ tvgSet WRITE setTvgSet NOTIFY tvgSetChanged)

public:
    // Registers the header's meta type as well, so no separate step is needed before connecting a
    // queued signal to fUpdate.
    explicit DevInfo(QObject* parent = nullptr);

    // The integer getters widen the stored type, so QML sees plain numbers; this one ranges from 0
    // to 255, and the 16-bit ones reach 65535.
    int packType() const { return int(m_packType); }
    int dataWidth() const { return int(m_dataWidth); }
    // Returns a QByteArray by value. Qt shares the bytes until one side changes, so the copy is
    // cheap and a later update does not alter what the caller holds.
    QByteArray reserve1() const { return m_reserve1; }
    int numPerRow() const { return int(m_numPerRow); }
    int numPerCol() const { return int(m_numPerCol); }
    int rowNumPerPack() const { return int(m_rowNumPerPack); }
    int rowSerialNum() const { return int(m_rowSerialNum); }
    int packSerialNum() const { return int(m_packSerialNum); }
    int packNumPerFrame() const { return int(m_packNumPerFrame); }
    uint frameSerialNum() const { return uint(m_frameSerialNum); }
    QByteArray reserve2() const { return m_reserve2; }
    // Normally 16 bytes with its zero padding included, so a caller that wants plain text has to
    // stop at the first zero.
    QByteArray deviceName() const { return m_deviceName; }
    int reserve3() const { return int(m_reserve3); }
    float acousticVelocity() const { return m_acousticVelocity; }
    uint dataHeight() const { return uint(m_dataHeight); }
    float maxDist() const { return m_maxDist; }
    float distReso() const { return m_distReso; }
    QByteArray reserve4() const { return m_reserve4; }
    // Has no member of its own: it is worked out from m_reserve4, and therefore shares
    // reserve4Changed as its notification.
    QString receptionTimeText() const;
    double longitude() const { return m_longitude; }
    double latitude() const { return m_latitude; }
    float yaw() const { return m_yaw; }
    float pitch() const { return m_pitch; }
    float roll() const { return m_roll; }
    float speed() const { return m_speed; }
    double direction() const { return m_direction; }
    int reserve5() const { return int(m_reserve5); }
    float workCycle() const { return m_workCycle; }
    int power() const { return int(m_power); }
    QByteArray reserve6() const { return m_reserve6; }
    float TVGA() const { return m_TVGA; }
    float TVGB() const { return m_TVGB; }
    float TVGC() const { return m_TVGC; }
    int brightness() const { return int(m_brightness); }
    QByteArray reserve7() const { return m_reserve7; }
    float press() const { return m_press; }
    // May be NaN, for which ordinary comparisons are false; callers test with std::isnan before
    // calculating with it.
    double altitude() const { return m_altitude; }
    QByteArray reserve8() const { return m_reserve8; }
    int sigModel() const { return int(m_sigModel); }
    int dynImprove() const { return int(m_dynImprove); }
    uint chirpPulstT() const { return uint(m_chirpPulstT); }
    QByteArray reserve9() const { return m_reserve9; }
    int tvgSet() const { return int(m_tvgSet); }

    // The int setters keep only the low bits that fit the member: 8 here, 16 for the row, column
    // and pack counters. Values outside the range wrap without an error, so 256 passed here is
    // stored as 0.
    void setPackType(int v);
    void setDataWidth(int v);
    void setReserve1(const QByteArray& v);
    void setNumPerRow(int v);
    void setNumPerCol(int v);
    void setRowNumPerPack(int v);
    void setRowSerialNum(int v);
    void setPackSerialNum(int v);
    void setPackNumPerFrame(int v);
    void setFrameSerialNum(uint v);
    void setReserve2(const QByteArray& v);
    // Cuts or pads the name to 16 bytes, so what deviceName() returns can differ in length from
    // what was passed in.
    void setDeviceName(const QByteArray& v);
    void setReserve3(int v);
    // Floating-point setters ignore a change within their relative tolerance and keep the old
    // value, so the getter may differ slightly from the last argument.
    void setAcousticVelocity(float v);
    void setDataHeight(uint v);
    void setMaxDist(float v);
    void setDistReso(float v);
    // The first eight bytes are also read as a 64-bit count of microseconds since the epoch, so
    // other contents here would show up as a wrong reception time.
    void setReserve4(const QByteArray& v);
    void setLongitude(double v);
    void setLatitude(double v);
    void setYaw(float v);
    void setPitch(float v);
    void setRoll(float v);
    void setSpeed(float v);
    void setDirection(double v);
    void setReserve5(int v);
    void setWorkCycle(float v);
    void setPower(int v);
    void setReserve6(const QByteArray& v);
    void setTVGA(float v);
    void setTVGB(float v);
    void setTVGC(float v);
    void setBrightness(int v);
    void setReserve7(const QByteArray& v);
    void setPress(float v);
    // Accepts NaN for "no altitude", and a repeated NaN is treated as no change. It has to be
    // called alongside fUpdate for each frame, otherwise the previous frame's altitude stays in
    // place.
    void setAltitude(double v);
    void setReserve8(const QByteArray& v);
    void setSigModel(int v);
    void setDynImprove(int v);
    void setChirpPulstT(uint v);
    void setReserve9(const QByteArray& v);
    void setTvgSet(int v);

public slots:
    // Takes the header by value, so the caller's copy can change or go away once the call is made.
    // Passing the same header twice emits nothing the second time, unless a floating-point field
    // in it is NaN.
    void fUpdate(ZkSideScanSDK::packageInfo inPackageInfo);

signals:
    void packTypeChanged();
    void dataWidthChanged();
    // Emitted by setReserve1 alone, since fUpdate does not copy this field.
    void reserve1Changed();
    void numPerRowChanged();
    void numPerColChanged();
    void rowNumPerPackChanged();
    void rowSerialNumChanged();
    void packSerialNumChanged();
    void packNumPerFrameChanged();
    void frameSerialNumChanged();
    void reserve2Changed();
    void deviceNameChanged();
    void reserve3Changed();
    void acousticVelocityChanged();
    void dataHeightChanged();
    void maxDistChanged();
    void distResoChanged();
    // Serves two properties, the raw bytes and receptionTimeText, so removing or narrowing it
    // would also freeze the displayed time.
    void reserve4Changed();
    void longitudeChanged();
    void latitudeChanged();
    void yawChanged();
    void pitchChanged();
    void rollChanged();
    void speedChanged();
    void directionChanged();
    void reserve5Changed();
    void workCycleChanged();
    void powerChanged();
    void reserve6Changed();
    void TVGAChanged();
    void TVGBChanged();
    void TVGCChanged();
    void brightnessChanged();
    void reserve7Changed();
    void pressChanged();
    // Comes from setAltitude, not from fUpdate, so it may arrive before or after the signals of
    // the header it belongs to, depending on the order of the two calls.
    void altitudeChanged();
    void reserve8Changed();
    void sigModelChanged();
    void dynImproveChanged();
    void chirpPulstTChanged();
    void reserve9Changed();
    void tvgSetChanged();

private:
    // Stored in narrow unsigned types, which is why the setters compare after conversion. A first
    // header whose value equals the initial one emits no signal, so a view has to read the
    // property once at the start, as a QML binding does.
    quint8 m_packType = 0;
    quint8 m_dataWidth = 0;
    // Six zero bytes are only the starting content; the setter replaces the array as a whole,
    // length included.
    QByteArray m_reserve1 = QByteArray(6, '\0');
    quint16 m_numPerRow = 0;
    quint16 m_numPerCol = 0;
    quint16 m_rowNumPerPack = 0;
    quint16 m_rowSerialNum = 0;
    quint16 m_packSerialNum = 0;
    quint16 m_packNumPerFrame = 0;
    quint32 m_frameSerialNum = 0;
    QByteArray m_reserve2 = QByteArray(8, '\0');
    // The length of 16 takes in the literal's closing zero after its 15 characters. That matches
    // the padded form nameField produces, so a header with this same name compares equal and emits
    // nothing. A shorter literal would need a smaller count and padding, or the constructor would
    // read past its end.
    QByteArray m_deviceName = QByteArray("OQ7105000000000", 16);
    quint8 m_reserve3 = 0;
    // Starting from exactly zero, any nonzero value counts as a change however small, because the
    // relative tolerance leaves no room around zero.
    float m_acousticVelocity = 0.0f;
    quint32 m_dataHeight = 0;
    float m_maxDist = 0.0f;
    float m_distReso = 0.0f;
    // Eight bytes, the size receptionTimeText needs for its 64-bit stamp. All zero is read as no
    // stamp, so the text says "unknown" until a header or setter supplies one.
    QByteArray m_reserve4 = QByteArray(8, '\0');
    double m_longitude = 0.0;
    double m_latitude = 0.0;
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_speed = 0.0f;
    double m_direction = 0.0;
    quint8 m_reserve5 = 0;
    float m_workCycle = 0.0f;
    quint8 m_power = 0;
    QByteArray m_reserve6 = QByteArray(5, '\0');
    float m_TVGA = 0.0f;
    float m_TVGB = 0.0f;
    float m_TVGC = 0.0f;
    quint8 m_brightness = 0;
    QByteArray m_reserve7 = QByteArray(1, '\0');
    float m_press = 0.0f;
    // NaN rather than 0, so that "not measured yet" cannot be mistaken for a height of zero
    // metres.
    double m_altitude = std::numeric_limits<double>::quiet_NaN();
    QByteArray m_reserve8 = QByteArray(32, '\0');
    quint8 m_sigModel = 0;
    quint8 m_dynImprove = 0;
    quint32 m_chirpPulstT = 0;
    // Kept at 78 zeros until setReserve9 is called, as headers do not touch it.
    QByteArray m_reserve9 = QByteArray(78, '\0');
    // The one integer here that does not start at 0: a first header carrying 0 emits
    // tvgSetChanged, and one carrying 1 does not.
    quint8 m_tvgSet = 1;
};

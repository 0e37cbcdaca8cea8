#pragma once
// The recorder: the packet ring's second reader, writing every packet to DB files
// while a recording runs. A DB file is just the packets, whole and in arrival
// order, each part starting with a frame's first packet; a part is closed after
// about ten minutes of pings and the recording goes on in the next one
// (line7.DB, line7_1.DB, line7_2.DB, ...).
//
// Write failures (disk full, medium removed) end the recording: the status goes
// back to None and the operator gets a tip naming the file and the failure.
// The ring is drained by the worker thread; the writes happen on the part
// writer's thread, so a stalling disk does not hold up the ring.

#include "processClass/DbPartWriter.h"
#include "processClass/WhileThread.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class InformationCenter;
class PacketRing;

class FileSave : public QObject, public WhileThread
{
    Q_OBJECT

public:
    static constexpr int kFrameBufferPackets = 5000;
    static constexpr double kPartSeconds = 598.0;

    FileSave(PacketRing* ring, InformationCenter* info, QObject* parent = nullptr);
    ~FileSave() override;

    // Name of part n (n >= 1) following the part named `current`.
    static QString nextPartName(const QString& current, int n);

public slots:
    // sigSaveFile: start recording into the file the URL (or path) names.
    void startSaving(QString inFileName);
    // sigStopSaveFile: end the recording (the frame being gathered is not written).
    void stopSaving();

protected:
    void run() override;

private:
    void init();
    void writeGathered();
    void handOver();
    void rollOver();
    void fail(const QString& what);

    const uint16_t m_packetSize;
    PacketRing* m_ring;
    InformationCenter* m_info;
    QString m_currentName;
    int32_t m_partCounter = 0;
    DbPartWriter m_writer;                // the disk side, on a thread of its own
    ByteBlock m_pending;                  // whole frames not yet handed to the writer
    uint8_t m_header[256] = {};
    std::vector<uint8_t> m_frameBuffer;
    int32_t m_count = 0;
    double m_workCycleSum = 0.0;
};

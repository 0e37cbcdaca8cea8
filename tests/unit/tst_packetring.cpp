// Packet ring: padding, independent readers, lapping with overrun counts, and a
// writer/reader pair running concurrently without torn or repeated packets.
// ctest-labels: tsan
#include "netClass/PacketRing.h"

#include <QtTest>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kSlot = 1016;

// A packet whose every 8-byte word holds its sequence number, so a torn copy shows.
std::vector<uint8_t> sequenced(uint64_t seq)
{
    std::vector<uint8_t> p(kSlot);
    for (size_t off = 0; off + 8 <= p.size(); off += 8)
        std::memcpy(p.data() + off, &seq, 8);
    return p;
}

// Sequence number of a packet from sequenced(), or ~0 when its words disagree.
uint64_t sequenceOf(const std::vector<uint8_t>& p)
{
    uint64_t first;
    std::memcpy(&first, p.data(), 8);
    for (size_t off = 8; off + 8 <= p.size(); off += 8) {
        uint64_t w;
        std::memcpy(&w, p.data() + off, 8);
        if (w != first)
            return ~uint64_t(0);
    }
    return first;
}

} // namespace

class TstPacketRing : public QObject
{
    Q_OBJECT
private slots:
    void shortPacketIsPadded()
    {
        // One slot, so the short packet lands on the bytes of the full one before it.
        PacketRing ring(1, kSlot);
        const std::vector<uint8_t> full(kSlot, 0xFF);
        ring.push(full.data(), full.size());
        std::vector<uint8_t> out(kSlot);
        QVERIFY(ring.take(PacketRing::Processing, out.data(), out.size()));

        const std::vector<uint8_t> shortPacket(100, 0xAB);
        ring.push(shortPacket.data(), shortPacket.size());
        QVERIFY(ring.take(PacketRing::Processing, out.data(), out.size()));
        for (int i = 0; i < kSlot; ++i)
            QCOMPARE(out[i], uint8_t(i < 100 ? 0xAB : 0));
    }

    void lapping_data()
    {
        QTest::addColumn<int>("takenFirst");   // packets the reader takes before the burst
        QTest::addColumn<int>("pushed");       // packets pushed in all
        QTest::addColumn<int>("lost");         // expected overrun count

        QTest::newRow("fits exactly") << 0 << 200 << 0;
        QTest::newRow("one over") << 0 << 201 << 1;
        QTest::newRow("quarter lap") << 0 << 250 << 50;
        QTest::newRow("two laps") << 0 << 600 << 400;
        QTest::newRow("reader took some") << 30 << 250 << 20;
    }

    void lapping()
    {
        QFETCH(int, takenFirst);
        QFETCH(int, pushed);
        QFETCH(int, lost);

        PacketRing ring(200, kSlot);
        std::vector<uint8_t> out(kSlot);
        uint64_t seq = 0;
        for (; seq < uint64_t(takenFirst); ++seq)
            ring.push(sequenced(seq).data(), kSlot);
        for (int i = 0; i < takenFirst; ++i)
            QVERIFY(ring.take(PacketRing::Processing, out.data(), out.size()));
        for (; seq < uint64_t(pushed); ++seq)
            ring.push(sequenced(seq).data(), kSlot);

        QCOMPARE(ring.overrunCount(PacketRing::Processing), uint64_t(lost));
        // The reader gets exactly the packets that were not overwritten, in order.
        const int left = pushed - takenFirst - lost;
        QCOMPARE(ring.pending(PacketRing::Processing), left);
        for (int i = 0; i < left; ++i) {
            QVERIFY(ring.take(PacketRing::Processing, out.data(), out.size()));
            QCOMPARE(sequenceOf(out), uint64_t(takenFirst + lost + i));
        }
        QVERIFY(!ring.hasPacket(PacketRing::Processing));
        QVERIFY(!ring.take(PacketRing::Processing, out.data(), out.size()));
        QCOMPARE(ring.pushedCount(), uint64_t(pushed));
    }

    void readersAreIndependent()
    {
        PacketRing ring(200, kSlot);
        std::vector<uint8_t> out(kSlot);
        // The processing reader keeps up while the recorder is idle.
        for (uint64_t seq = 0; seq < 500; ++seq) {
            ring.push(sequenced(seq).data(), kSlot);
            QVERIFY(ring.take(PacketRing::Processing, out.data(), out.size()));
            QCOMPARE(sequenceOf(out), seq);
        }
        QCOMPARE(ring.overrunCount(PacketRing::Processing), uint64_t(0));
        QCOMPARE(ring.overrunCount(PacketRing::Recording), uint64_t(300));
        QCOMPARE(ring.pending(PacketRing::Recording), 200);

        // A recording starts with the next packet and with a clean count.
        ring.resetReader();
        QVERIFY(!ring.hasPacket(PacketRing::Recording));
        QCOMPARE(ring.overrunCount(PacketRing::Recording), uint64_t(0));
        ring.push(sequenced(500).data(), kSlot);
        QVERIFY(ring.take(PacketRing::Recording, out.data(), out.size()));
        QCOMPARE(sequenceOf(out), uint64_t(500));
        QVERIFY(ring.hasPacket(PacketRing::Processing));
    }

    void recordingShareIsDeeper()
    {
        // The recorder may fall 1,000 packets behind, frame processing 200; each
        // loses only its own oldest packets, counted, and reads on in order.
        PacketRing ring(200, kSlot, 1000);
        ring.setMaxWriterWait(PacketRing::Processing, 0);
        std::vector<uint8_t> out(kSlot);
        for (uint64_t seq = 0; seq < 1200; ++seq)
            ring.push(sequenced(seq).data(), kSlot);
        QCOMPARE(ring.recordingSlots(), 1000);
        QCOMPARE(ring.overrunCount(PacketRing::Recording), uint64_t(200));
        QCOMPARE(ring.pending(PacketRing::Recording), 1000);
        QCOMPARE(ring.overrunCount(PacketRing::Processing), uint64_t(1000));
        QCOMPARE(ring.pending(PacketRing::Processing), 200);
        QVERIFY(ring.take(PacketRing::Processing, out.data(), out.size()));
        QCOMPARE(sequenceOf(out), uint64_t(1000));
        for (uint64_t seq = 200; seq < 1200; ++seq) {
            QVERIFY(ring.take(PacketRing::Recording, out.data(), out.size()));
            QCOMPARE(sequenceOf(out), seq);
        }
        QVERIFY(!ring.hasPacket(PacketRing::Recording));
    }

    void concurrentWriterAndSlowReader()
    {
        // The writer laps the reader many times; every packet the reader gets must
        // be whole and newer than the one before, and taken + lost must add up. The
        // counters are read meanwhile, as the status display does from its own
        // thread: they never go back.
        PacketRing ring(200, kSlot);
        ring.setMaxWriterWait(PacketRing::Processing, 0);   // overwrite at once
        constexpr uint64_t kPackets = 200000;
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (uint64_t seq = 0; seq < kPackets; ++seq)
                ring.push(sequenced(seq).data(), kSlot);
            done = true;
        });

        std::vector<uint8_t> out(kSlot);
        uint64_t taken = 0;
        uint64_t last = 0;
        uint64_t lost = 0, pushed = 0;
        bool torn = false, outOfOrder = false, countersBack = false;
        while (!done.load() || ring.hasPacket(PacketRing::Processing)) {
            const uint64_t lostNow = ring.overrunCount(PacketRing::Processing);
            const uint64_t pushedNow = ring.pushedCount();
            countersBack |= lostNow < lost || pushedNow < pushed;
            lost = lostNow;
            pushed = pushedNow;
            if (!ring.take(PacketRing::Processing, out.data(), out.size()))
                continue;
            const uint64_t seq = sequenceOf(out);
            torn |= seq == ~uint64_t(0);
            outOfOrder |= taken > 0 && seq <= last;
            last = seq;
            ++taken;
        }
        writer.join();
        QVERIFY(!torn);
        QVERIFY(!outOfOrder);
        QVERIFY(!countersBack);
        QCOMPARE(taken + ring.overrunCount(PacketRing::Processing), kPackets);
        QCOMPARE(last, kPackets - 1);
    }

    void writerWaitsForBusyReader()
    {
        // A reader that pauses now and then but keeps taking loses nothing: the
        // writer waits for it instead of overwriting (the bound is generous here so
        // that a slow test machine cannot run it out).
        PacketRing ring(200, kSlot);
        ring.setMaxWriterWait(PacketRing::Processing, 10000);
        constexpr uint64_t kPackets = 5000;
        std::thread writer([&] {
            for (uint64_t seq = 0; seq < kPackets; ++seq)
                ring.push(sequenced(seq).data(), kSlot);
        });
        std::vector<uint8_t> out(kSlot);
        uint64_t expected = 0;
        bool inOrder = true;
        while (expected < kPackets) {
            if (!ring.take(PacketRing::Processing, out.data(), out.size()))
                continue;
            inOrder &= sequenceOf(out) == expected;
            if (++expected % 500 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        writer.join();
        QVERIFY(inOrder);
        QCOMPARE(ring.overrunCount(PacketRing::Processing), uint64_t(0));
        // The idle recorder side was overwritten and counted as usual.
        QCOMPARE(ring.overrunCount(PacketRing::Recording), kPackets - 200);
    }
};

QTEST_APPLESS_MAIN(TstPacketRing)
#include "tst_packetring.moc"

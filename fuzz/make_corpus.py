#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are made here, in the layouts the targets read, so that the fuzzers
start from inputs that reach deep into the code (whole DB frames, a real XTF
record, sensible engine rows) instead of from nothing. Run it again after a
target changes its input layout; the files are committed.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(19)


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def package_info(frame, index, count, rows, channels=3, max_dist=30.0, reso=0.05, height=600):
    h = bytearray(256)
    h[1] = 0  # 8-bit samples
    struct.pack_into("<HHHHHH", h, 8, channels, 0, rows, index * rows, index, count)
    struct.pack_into("<I", h, 20, frame)
    h[32:39] = b"OQ-SEED"
    struct.pack_into("<fIff", h, 48, 1500.0, height, max_dist, reso)
    struct.pack_into("<dd", h, 72, 121.5 + frame * 1e-5, 31.2)
    struct.pack_into("<fffff", h, 88, 42.0, 0.0, 0.0, 1.5, 42.0)
    struct.pack_into("<f", h, 109, 0.1)
    return h


def db_packets(frames, rows=600, rows_per_packet=200, channels=3, packet=1016):
    out = bytearray()
    count = (rows + rows_per_packet - 1) // rows_per_packet
    for f in range(1, frames + 1):
        for i in range(count):
            p = bytearray(packet)
            p[:256] = package_info(f, i, count, rows_per_packet, channels, height=rows)
            for r in range(rows_per_packet):
                for c in range(channels):
                    at = 256 + r * channels + c
                    if at < packet:
                        p[at] = (r + i * rows_per_packet + 40 * c + 3 * f) & 0xFF
            out += p
    return bytes(out)


def xtf_file(channels=2, samples=64, pings=2):
    head = bytearray(1024)
    head[0] = 123
    head[1] = 1
    head[2:10] = b"QtXtfEnc"
    struct.pack_into("<HHH", head, 166, 2, 1 if channels == 3 else 0, 0)
    for c in range(channels):
        base = 256 + 128 * c
        struct.pack_into("<BBHHI", head, base, 0 if c < 2 else 3, 1, 0, 1, samples)
    out = bytes(head)
    for n in range(pings):
        size = 256 + channels * (64 + samples)
        ping = bytearray(256)
        struct.pack_into("<HBBHHHI", ping, 0, 0xFACE, 0, 0, channels, 0, 0, size)
        struct.pack_into("<I", ping, 28, n + 1)
        rec = bytes(ping)
        for c in range(channels):
            ch = bytearray(64)
            struct.pack_into("<HH", ch, 0, c, 0)
            struct.pack_into("<f", ch, 4, 30.0)
            struct.pack_into("<I", ch, 42, samples)
            rec += bytes(ch) + bytes((j * 3 + c * 50 + n) & 0xFF for j in range(samples))
        out += rec
    return out


def engine_input(rows, renders):
    # Images (side w, h, down w, h), gammas, display distance, brightness steps.
    out = struct.pack("<BBBBfffbb", 48, 32, 16, 40, 0.8, 1.2, 12.0, 1, -1)
    for f in range(rows):
        samples = 40 + rng.randrange(60)
        stride = rng.choice([3, 3, 2, 1, 4])
        reso = rng.choice([0.05, 0.1, 0.0375])
        out += struct.pack("<IBhddddfffH", f, stride, samples, samples * reso, reso,
                           0.5 + rng.random() * 2, 0.1, 42.0, 31.2, 121.5, samples * stride)
        out += bytes(rng.randrange(256) for _ in range(samples * stride))
        op = renders[f % len(renders)]
        out += bytes([op])
        if op & 2:
            out += struct.pack("<dddd", 0.1 * f, rng.uniform(-3, 3), rng.uniform(-1, 4), 0.02 + rng.random() * 0.2)
    return out


put("fuzz_dbload", "three-frames", db_packets(3))
put("fuzz_dbload", "two-channel", db_packets(2, rows=400, rows_per_packet=253, channels=2))
put("fuzz_assembler_engine", "three-frames", db_packets(3))
put("fuzz_assembler_engine", "short-frames", db_packets(4, rows=100, rows_per_packet=50))
put("fuzz_converter", "mixed", bytes([3]) + bytes(rng.randrange(256) for _ in range(6 * 40)))
put("fuzz_converter", "whole-frames",
    bytes([1]) + b"".join(bytes([f, i, 3, 4, 3, 0]) for f in range(1, 6) for i in range(3)))
put("fuzz_xtf", "two-channel", xtf_file(2))
put("fuzz_xtf", "three-channel", xtf_file(3, samples=100, pings=3))
put("fuzz_drawingengine", "rows-and-views", engine_input(30, [1, 2, 3, 0]))
put("fuzz_drawingengine", "waterfall", engine_input(12, [1]))
put("fuzz_nmea", "gga", b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n")
put("fuzz_nmea", "rmc", b"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n")
put("fuzz_cmdrequests", "requests", b"CMD\x06\x01CMD\x19CMD\x09\x00\x00\x48B")
put("fuzz_poifile", "empty", b"\x00" * 16)


poi_rng = random.Random(5)


def poi_file(points):
    """A POI file: (id, lat, lon, notes, thumbnail side) each, with its note record."""
    body = b""
    for pid, lat, lon, notes, side in points:
        image = bytes(poi_rng.randrange(256) for _ in range(side * side))
        rec = struct.pack("<iI7d", pid, 2, -3.5, 120.0, lon, lat, 0.0, 0.0, 1.0)
        rec += struct.pack("<III", side, side, len(image))
        body += struct.pack("<HHIH", 1, 10, 76 + len(image), 1) + rec + image
        text = notes.encode("utf-8")
        body += struct.pack("<HHIH", 3, 10, 16 + len(text), 1) + struct.pack("<iqI", pid, 1773123456789, len(text)) + text
    header = b"POI\x00" + b"1.0.0".ljust(16, b"\x00") + struct.pack("<HIq", 34, 34 + len(body), 1773123456789)
    return header + body


put("fuzz_reports", "formulas-and-repeated-ids",
    poi_file([(5, 60.1, 24.9, "=1+2", 4), (5, 0.0, 0.0, "@SUM(A1)\r\n, \"x\"", 0), (6, 95.0, 10.0, "-3", 2)]))
put("fuzz_reports", "notes-in-chinese", poi_file([(1, 30.5, 114.25, "沉船，船头朝北", 3)]))
put("fuzz_lineimage", "two-pings",
    bytes([2]) + struct.pack("<9d", 0.1, 0.05, 1.0, 0.0, 0.0, 30.0, 0.1, 0.17, 31.0) + bytes([40])
    + bytes(rng.randrange(256) for _ in range(3 * 200)))
put("fuzz_lineimage", "turn-16bit",
    bytes([5]) + struct.pack("<9d", 0.05, 0.02, 0.0, -1.0, 0.5, 350.0, -0.9, 0.6, 20.0) + bytes([8])
    + bytes(rng.randrange(256) for _ in range(4 * 2 * 150)))

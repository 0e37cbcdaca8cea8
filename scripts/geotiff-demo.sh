#!/usr/bin/env bash
# Makes the georeferenced image of the simulated survey: generates the simulator's
# 10-minute recording (6,000 pings at 10 pings/s along its survey track, positions
# stamped as the receiver stamps them) as a DB file, writes it as a GeoTIFF at
# 0.1 m per pixel in the view's default palette, and prints where both are.
#   scripts/geotiff-demo.sh [OUTPUT_DIR]      (default: build/geotiff-demo)
# Builds only the two binaries it needs in the normal tree (configure it first
# with scripts/build.sh normal).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/geotiff-demo}
mkdir -p "$out"
cmake --build build -j "${OQ_JOBS:-$(nproc)}" --target bench_geotiff --target sidescan-cli >/dev/null
./build/bench/bench_geotiff --write-survey "$out/survey.DB"
./build/tools/sidescan-cli/sidescan-cli geotiff "$out/survey.DB" --out "$out/survey.tif" --resolution 0.1 --palette 0
echo "recording: $(realpath "$out/survey.DB")"
echo "GeoTIFF:   $(realpath "$out/survey.tif")"

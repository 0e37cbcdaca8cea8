#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [normal|sanitize|tsan|fuzz|windows-core]    (default normal)
# Build trees: build/ (normal), build-asan/ (ASan + UBSan), build-tsan/ (ThreadSanitizer:
# only the tests labelled tsan), build-fuzz/ (libFuzzer, clang: only the fuzz targets),
# build-windows/ (the plain C++ core without Qt and its test program, cross-built for
# 64-bit Windows with mingw-w64 from windows/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-normal}
jobs=${OQ_JOBS:-$(nproc)}
case "$kind" in
  normal)   dir=build;      args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build-asan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF) ;;
  tsan)     dir=build-tsan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSAN=ON -DBUILD_BENCHMARKS=OFF) ;;
  fuzz)     dir=build-fuzz; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DCMAKE_CXX_COMPILER=clang++) ;;
  windows-core)
            dir=build-windows; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                                     -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64-x86_64.cmake") ;;
  *) echo "usage: $0 [normal|sanitize|tsan|fuzz|windows-core]" >&2; exit 2 ;;
esac
src=.
if [ "$kind" = windows-core ]; then
  src=windows
  # Its compiler and GoogleTest sources are not among the usual packages.
  bash scripts/install-deps.sh windows
fi
cmake -S "$src" -B "$dir" -G Ninja "${args[@]}" >/dev/null
targets=()
case "$kind" in
  tsan)
    # Only the tests that exercise the concurrent cores: the sources labelled tsan.
    for src in $(grep -l '^// ctest-labels:.*\btsan\b' tests/unit/tst_*.cpp tests/e2e/tst_*.cpp); do
      targets+=(--target "$(basename "$src" .cpp)")
    done ;;
  fuzz)
    for src in fuzz/fuzz_*.cpp; do
      targets+=(--target "$(basename "$src" .cpp)")
    done ;;
esac
cmake --build "$dir" -j "$jobs" "${targets[@]}"

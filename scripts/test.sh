#!/usr/bin/env bash
# Installs what is missing, builds, and runs the test suite inside private network
# and mount namespaces (loopback only, so no test can reach a real network):
#   1. the whole suite in the normal build (build/),
#   2. the whole suite in the ASan + UBSan build (build-asan/),
#   3. the tests labelled tsan in the ThreadSanitizer build (build-tsan/),
#   4. every fuzz target for OQ_FUZZ_SECONDS (20) from its corpus (build-fuzz/),
#   5. the plain C++ core cross-built for Windows (build-windows/), its test program
#      run under Wine once per kernel set.
# Options (environment):
#   OQ_SKIP_SANITIZE=1   only step 1 (quick local runs)
#   OQ_SKIP_TSAN=1, OQ_SKIP_FUZZ=1, OQ_SKIP_WINDOWS=1   leave out step 3, 4 or 5
#   OQ_CTEST_ARGS="-L unit"   extra arguments for ctest
#   OQ_ALLOW_SKIPS=1     a skipped test does not fail the run
# Here every test has what it needs (loopback only, ../shared/data, a small file
# system for the disk-full tests), so a test that skips fails the run unless its
# source says "// ctest-may-skip:" (tests/run_qtest.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
started=$(date +%s)

skip_sanitize=${OQ_SKIP_SANITIZE:-0}
skip_tsan=${OQ_SKIP_TSAN:-$skip_sanitize}
skip_fuzz=${OQ_SKIP_FUZZ:-$skip_sanitize}
skip_windows=${OQ_SKIP_WINDOWS:-0}

bash scripts/install-deps.sh
bash scripts/build.sh normal
[ "$skip_sanitize" = 1 ] || bash scripts/build.sh sanitize
[ "$skip_tsan" = 1 ] || bash scripts/build.sh tsan
[ "$skip_fuzz" = 1 ] || bash scripts/build.sh fuzz
[ "$skip_windows" = 1 ] || bash scripts/build.sh windows-core   # installs its own packages
echo "=== builds done after $(( $(date +%s) - started )) s"

# End-to-end tests hold a resource lock (they use fixed ports), so they run one
# at a time while the rest run in parallel.
suite='
set -e
ip link set lo up
run_tree() {
  local tree=$1
  shift
  echo "=== tests in $tree"
  # Fresh small file systems for the disk-full tests of each tree, one per test
  # (they run at once under ctest -j), mounted in this private mount namespace
  # only: OQ_SMALL_FS_DIR names their parent, each test uses the one named after it.
  small="$tree/small-fs"
  for t in tst_filesave tst_cli_record tst_product_files; do
    mkdir -p "$small/$t"
    umount "$small/$t" 2>/dev/null || true
    mount -t tmpfs -o size=64k,mode=0777 oq-small-fs "$small/$t"
  done
  OQ_SMALL_FS_DIR="$small" ctest --test-dir "$tree" --output-on-failure -j "$(nproc)" "$@" $OQ_CTEST_ARGS
  for t in tst_filesave tst_cli_record tst_product_files; do umount "$small/$t"; done
}
run_fuzz() {
  echo "=== fuzz targets, $OQ_FUZZ_SECONDS s each"
  work=$(mktemp -d)
  for src in "$OQ_ROOT"/fuzz/fuzz_*.cpp; do
    target=$(basename "$src" .cpp)
    corpus="$OQ_ROOT/fuzz/corpus/$target"
    # Every target has a committed seed corpus, and its seeds reach the deep half
    # of the target (fuzz/FuzzDeep.h: how often the seeds got there, over the
    # corpus alone).
    if [ -z "$(ls -A "$corpus" 2>/dev/null)" ]; then
      echo "fuzz target $target has no seed corpus in fuzz/corpus/$target (fuzz/make_corpus.py)"
      exit 1
    fi
    deep=$(OQ_FUZZ_DEEP=1 "$OQ_ROOT/build-fuzz/fuzz/$target" -runs=0 "$corpus" 2>&1 | sed -n "s/^deep inputs: //p" | tail -n 1)
    if [ -z "$deep" ] || [ "$deep" = 0 ]; then
      echo "the seeds of fuzz target $target never reach its deep half (deep inputs: ${deep:-none})"
      exit 1
    fi
    echo "$target: its $(ls "$corpus" | wc -l) seeds reached the deep half $deep times"
    mkdir -p "$work/$target"
    # New inputs go to the scratch folder (first), the committed corpus stays as it is.
    if ! "$OQ_ROOT/build-fuzz/fuzz/$target" -max_total_time="$OQ_FUZZ_SECONDS" -timeout=20 \
         -rss_limit_mb=4096 -artifact_prefix="$work/" "$work/$target" "$corpus" >"$work/$target.log" 2>&1; then
      tail -n 60 "$work/$target.log"
      echo "fuzz target $target failed; the input is in $work"
      exit 1
    fi
    echo "$target: $(grep -o "Done [0-9]* runs" "$work/$target.log" | tail -n 1)"
  done
  rm -rf "$work"
}
run_windows() {
  echo "=== Windows core under Wine"
  local wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  local wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  local prefix
  prefix=$(mktemp -d)
  local begun=$(date +%s) status=0
  # A throw-away Wine installation, no display, no Wine diagnostics.
  export WINEPREFIX="$prefix" WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  "$wine" wineboot --init >/dev/null 2>&1 || true
  echo "wineboot: $(( $(date +%s) - begun )) s"
  for path in scalar avx2 avx512; do
    echo "--- OQ_SIMD=$path"
    if ! OQ_SIMD=$path "$wine" "$OQ_ROOT/build-windows/core_test.exe" --gtest_brief=1; then
      status=1
      break
    fi
  done
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
  [ "$status" = 0 ] || { echo "the Windows core test failed"; exit 1; }
}
run_tree "$OQ_ROOT/build"
if [ "$OQ_SKIP_SANITIZE" != 1 ]; then run_tree "$OQ_ROOT/build-asan"; fi
if [ "$OQ_SKIP_TSAN" != 1 ]; then run_tree "$OQ_ROOT/build-tsan" -L tsan; fi
if [ "$OQ_SKIP_FUZZ" != 1 ]; then run_fuzz; fi
if [ "$OQ_SKIP_WINDOWS" != 1 ]; then run_windows; fi
echo "=== all done after $(( $(date +%s) - OQ_STARTED )) s"
'
export OQ_ROOT="$root" OQ_SKIP_SANITIZE="$skip_sanitize" OQ_SKIP_TSAN="$skip_tsan" OQ_SKIP_FUZZ="$skip_fuzz" OQ_SKIP_WINDOWS="$skip_windows" \
       OQ_CTEST_ARGS="${OQ_CTEST_ARGS:-}" OQ_FUZZ_SECONDS="${OQ_FUZZ_SECONDS:-20}" OQ_STARTED="$started"
if [ "${OQ_ALLOW_SKIPS:-0}" != 1 ]; then
  export OQ_NO_SKIPS=1
fi
# Private network and mount namespaces: loopback only, and the small file system
# is seen by nothing outside.
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n -m bash -c "$suite"
else
  exec unshare -rn -m bash -c "$suite"
fi

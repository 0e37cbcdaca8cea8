#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice (normal
# and sanitizer builds) inside a private network namespace that has only
# loopback, so no test can reach a real network.
#   scripts/test.sh            both builds
#   OQ_SKIP_SANITIZE=1 scripts/test.sh   normal build only (quick local runs)
#   OQ_CTEST_ARGS="-L unit" scripts/test.sh   extra arguments for ctest
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh normal
if [ "${OQ_SKIP_SANITIZE:-0}" != 1 ]; then
  bash scripts/build.sh sanitize
fi

# End-to-end tests hold a resource lock (they use fixed ports), so they run one
# at a time while the rest run in parallel.
suite='
set -e
ip link set lo up
run_tree() {
  echo "=== tests in $1"
  ctest --test-dir "$1" --output-on-failure -j "$(nproc)" $OQ_CTEST_ARGS
}
run_tree "$OQ_ROOT/build"
if [ "$OQ_SKIP_SANITIZE" != 1 ]; then run_tree "$OQ_ROOT/build-asan"; fi
'
export OQ_ROOT="$root" OQ_SKIP_SANITIZE="${OQ_SKIP_SANITIZE:-0}" OQ_CTEST_ARGS="${OQ_CTEST_ARGS:-}"
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n bash -c "$suite"
else
  exec unshare -rn bash -c "$suite"
fi

#!/usr/bin/env bash
# Runs one QtTest executable for CTest and makes its skips visible.
#   run_qtest.sh must-run|may-skip EXECUTABLE [ARGS...]
# QtTest exits 0 when a test function calls QSKIP, so CTest would report it as
# passed. Here a run that passed but printed a skip exits 77, which CTest reports
# as "Skipped" (SKIP_RETURN_CODE). With OQ_NO_SKIPS=1 (scripts/test.sh, CI) a skip
# in a "must-run" test fails instead: there the data, the network namespace and
# the small file system are all present, so a skip means something is missing.
set -u
kind=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/oq_qtest.XXXXXX")
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ]; then
  # 77 is reserved for "skipped": a run with 77 failures must still fail.
  [ "$rc" -eq 77 ] && rc=1
  exit "$rc"
fi
if grep -q '^SKIP   : ' "$log"; then
  # A kernel set the CPU does not have (OQ_SIMD) may always be skipped.
  if [ "${OQ_NO_SKIPS:-0}" = 1 ] && [ "$kind" = must-run ] \
     && grep '^SKIP   : ' "$log" | grep -qv 'path not supported by this CPU'; then
    echo "FAIL!  : this test must run here, but it skipped (see SKIP lines above)"
    exit 1
  fi
  exit 77
fi
exit 0

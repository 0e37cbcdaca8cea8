#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. Unless a sonar is
# at hand (--no-sim), a simulated sonar is started beside it on 127.0.0.1 and
# stopped again when the application ends.
#   scripts/run.sh [--no-sim] [application options, e.g. --screenshot shot.png]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal

use_sim=1
args=()
for a in "$@"; do
  if [ "$a" = "--no-sim" ]; then use_sim=0; else args+=("$a"); fi
done

if [ "$use_sim" = 1 ]; then
  ./build/tools/sonar-sim/sonar-sim --address 127.0.0.1 >/tmp/oq-sonar-sim.log 2>&1 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
  # A broadcast probe does not reach a simulator bound to loopback, so the
  # address is typed in; the connect step then finds it by a direct probe.
  echo "Simulated sonar on 127.0.0.1 (log: /tmp/oq-sonar-sim.log): click the connect button (first icon), type 127.0.0.1 into the IP field, press 连接 (Connect), then the start button (second icon)."
fi
./build/OrlenquisterSideScan "${args[@]+"${args[@]}"}"

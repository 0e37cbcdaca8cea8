#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. Unless a sonar is
# at hand (--no-sim), a simulated sonar is started beside it on 127.0.0.1, the
# application connects to it and starts it (unless --connect is given), and the
# simulator is stopped again when the application ends.
#   scripts/run.sh [--no-sim] [application options, e.g. --screenshot shot.png]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal

use_sim=1
own_connect=0
args=()
for a in "$@"; do
  if [ "$a" = "--no-sim" ]; then use_sim=0; else args+=("$a"); fi
  if [ "$a" = "--connect" ]; then own_connect=1; fi
done

if [ "$use_sim" = 1 ]; then
  ./build/tools/sonar-sim/sonar-sim --address 127.0.0.1 >/tmp/oq-sonar-sim.log 2>&1 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
  # A broadcast search does not reach a simulator bound to loopback, so the
  # application is pointed at it: it connects and starts the sonar by itself,
  # through the same controls an operator uses.
  if [ "$own_connect" = 0 ]; then args+=(--connect 127.0.0.1 --start); fi
  echo "Simulated sonar on 127.0.0.1 (log: /tmp/oq-sonar-sim.log); the application connects to it and starts it."
fi
./build/OrlenquisterSideScan "${args[@]+"${args[@]}"}"

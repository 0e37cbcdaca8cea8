#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
#   scripts/run.sh [application options, e.g. --screenshot shot.png]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal
exec ./build/OrlenquisterSideScan "$@"

#!/usr/bin/env bash
# Shows that `sidescan-cli record` needs none of the window's libraries: a root
# folder is made holding only sidescan-cli and the shared libraries ldd lists for
# it (no Qt Quick, Qml, Widgets, QML modules or Qt plugins), and a short survey is
# recorded from inside it (chroot) off the simulated sonar on 127.0.0.1. Runs in
# private network and mount namespaces (loopback only); needs root.
#   scripts/cli-without-ui.sh [SECONDS]     (default 6)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
[ "$(id -u)" -eq 0 ] || { echo "cli-without-ui: needs root (chroot, namespaces)" >&2; exit 2; }
cli=build/tools/sidescan-cli/sidescan-cli
sim=build/tools/sonar-sim/sonar-sim
[ -x "$cli" ] && [ -x "$sim" ] || bash scripts/build.sh normal

root=$(mktemp -d /tmp/oq-cli-root-XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/out" "$root/dev" "$root/proc" "$root/tmp"
cp "$cli" "$root/bin/"
for lib in $(ldd "$cli" | awk '/=>/ {print $3} /ld-linux/ {print $1}'); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
echo "root folder: $(find "$root" -name '*.so*' | wc -l) libraries, Qt ones:"
find "$root" -name 'libQt6*' -printf '  %f\n' | sort
if find "$root" -name 'libQt6Quick*' -o -name 'libQt6Qml*' -o -name 'libQt6Widgets*' | grep -q .; then
  echo "cli-without-ui: a window library is among sidescan-cli's dependencies" >&2
  exit 1
fi

export OQ_CLI_ROOT="$root" OQ_SIM="$(pwd)/$sim" OQ_SECONDS="$seconds"
unshare -n -m bash -c '
set -e
ip link set lo up
mount --bind /dev "$OQ_CLI_ROOT/dev"
mount -t proc proc "$OQ_CLI_ROOT/proc"
"$OQ_SIM" --address 127.0.0.1 --duration $((OQ_SECONDS + 10)) >/dev/null 2>&1 &
sleep 1
status=0
chroot "$OQ_CLI_ROOT" /bin/sidescan-cli record --out /out/survey.DB --sonar 127.0.0.1 --duration "$OQ_SECONDS" || status=$?
kill %1 2>/dev/null || true
ls -l "$OQ_CLI_ROOT/out"
[ "$status" = 0 ] && [ -s "$OQ_CLI_ROOT/out/survey.DB" ] || { echo "cli-without-ui: the recording failed (exit $status)" >&2; exit 1; }
echo "cli-without-ui: recorded inside the root folder"
'

#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the application.
# Idempotent: only missing packages are installed, so a second run is quick.
#   scripts/install-deps.sh            what the Linux builds and tests need
#   scripts/install-deps.sh windows    what the Windows core step needs in addition
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang lld
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-positioning-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-qpa-plugins libgl-dev libglx-dev libvulkan-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-dialogs
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qt-labs-settings qml6-module-qtqml
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtcore
  qml6-module-qtpositioning qml6-module-qttest qml6-module-qt-labs-platform libqt6svg6
  # Qt Quick's own file dialogs (used when there is no native one) need the folder model.
  qml6-module-qt-labs-folderlistmodel
  # Qt's own texts (the file dialogs' buttons and labels) in Chinese.
  qt6-translations-l10n
  fonts-noto-cjk fonts-dejavu-core
  # Target reports: KMZ archives and PNG thumbnails.
  libzip-dev zlib1g-dev
  xvfb xauth x11-utils socat iproute2 util-linux
  # Georeferenced line images: the UTM grid and the GeoTIFF file.
  libproj-dev libtiff-dev libgeotiff-dev
  # Survey mosaics: Cloud-Optimized GeoTIFF, KMZ super-overlays, GeoJSON coverage, and
  # the map's windowed reads of large GeoTIFFs; gdal-bin's gdalinfo/ogrinfo check them.
  libgdal-dev gdal-bin
  # Contact reports: the HTML page is opened in a real browser, the PDF's text read back.
  chromium chromium-driver python3-selenium poppler-utils
)

if [ "${1:-}" = windows ]; then
  # The Windows core: cross-built with mingw-w64 (posix thread model, for std::thread
  # and std::mutex), GoogleTest from the sources libgtest-dev ships, and run under
  # Wine without a display. About 170 MB to fetch, 1.1 GB installed.
  PACKAGES=(g++-mingw-w64-x86-64-posix wine64 libgtest-dev cmake ninja-build ccache iproute2 util-linux)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

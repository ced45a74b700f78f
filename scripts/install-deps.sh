#!/usr/bin/env bash
# Installs every Debian package and npm module the build and the tests need.
# Idempotent: packages already present are left alone; npm ci runs only when
# the lock file changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libcurl4-openssl-dev
  libcpp-httplib-dev libicu-dev libbrotli-dev brotli libasio-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # The pages' "＋" (full-width plus) has no glyph in Debian's default fonts.
  fonts-droid-fallback
  # The reports' typeface, embedded in the pages so a report reads alike everywhere.
  fonts-liberation2
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium xvfb xauth xdotool minisign tzdata
  # The browser suites' chromium: the same engine without the full browser around it.
  chromium-headless-shell
  # The fuzz targets: libFuzzer and the sanitizers of a clang that reads C++23.
  clang-19 libclang-rt-19-dev
  # pdfinfo and pdftoppm open the exported reports.
  poppler-utils
)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "--with-tests" ]]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm modules: the QR libraries and the keyed morph copied into the pages, and
# the page-test tools.
if ! command -v npm >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends nodejs npm
fi
stamp=node_modules/.orvane-lock-stamp
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

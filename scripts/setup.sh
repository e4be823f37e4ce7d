#!/usr/bin/env bash
# Installs what the station needs to build, run, test and package on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config file
  qt6-base-dev libqt6opengl6-dev libqt6openglwidgets6 qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libgl1-mesa-dev
)
# The package check uses these when the system offers them, and goes on without them.
optional=(lintian desktop-file-utils)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
offered() { [ -n "$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_optional=()
for p in "${optional[@]}"; do
  installed "$p" || missing_optional+=("$p")
done

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# Looked for only in what apt already knows (updated above when something was missing).
wanted=()
for p in ${missing_optional[@]+"${missing_optional[@]}"}; do
  offered "$p" && wanted+=("$p")
done
if [ ${#wanted[@]} -gt 0 ]; then
  echo "setup: installing ${wanted[*]} (optional)"
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null ||
    echo "setup: ${wanted[*]} not installed; the package check goes on without them"
fi

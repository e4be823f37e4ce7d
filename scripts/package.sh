#!/usr/bin/env bash
# Builds the station's Debian package: build/mivora_<version>_<arch>.deb (or in
# $MIVORA_BUILD_DIR). Extra arguments go to cmake. Install it with
#   sudo apt install ./build/mivora_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build=${MIVORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
if grep -Eq '^MIVORA_SANITIZE:STRING=.+' "$build/CMakeCache.txt"; then
  echo "package: $build is a sanitizer build; a package is made from a plain one" >&2
  exit 1
fi
# Only what the package holds; the install step does not build the whole tree.
cmake --build "$build" --parallel "$(nproc)" --target mivora mivora-cli kpxsim package_files
rm -f "$build"/mivora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/mivora_*.deb)
echo "package: $deb"

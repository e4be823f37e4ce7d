#!/usr/bin/env bash
# Sets up, builds and runs the station against the simulated unit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bin=${MIVORA_BUILD_DIR:-$root/build}/bin
"$bin/mivora-cli" version

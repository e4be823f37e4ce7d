#!/usr/bin/env bash
# Configures and builds into build/ (or $MIVORA_BUILD_DIR). Extra arguments go to cmake,
# e.g. -DMIVORA_SANITIZE=thread.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

#!/usr/bin/env bash
# Sets up, builds and runs every test with ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$@"
build=${MIVORA_BUILD_DIR:-$root/build}
cd "$build"
# Debian's Qt is not built with the sanitizers: its own threads and libdbus are left out.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp ${LSAN_OPTIONS:-}"
# Window tests draw with OpenGL: without a display they run under a virtual X server.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
"${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300

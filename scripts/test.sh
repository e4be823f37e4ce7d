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
# Window tests that cannot run under the thread sanitizer: they are left out by name, and
# the list is printed.
excluded=()
if grep -qx 'MIVORA_SANITIZE:STRING=thread' CMakeCache.txt; then
  excluded=(
  )
fi
filter=()
if [ ${#excluded[@]} -gt 0 ]; then
  echo "test: left out under the thread sanitizer (${#excluded[@]} window tests):"
  printf '  %s\n' "${excluded[@]}"
  pattern=$(printf '%s|' "${excluded[@]}")
  filter=(-E "^(${pattern%|})\$")
fi
"${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 ${filter[@]+"${filter[@]}"}

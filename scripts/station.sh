#!/usr/bin/env bash
# Sets up, builds and runs the station against the simulated unit: the simulator serves
# COM1 of the program folder. With a display the station's window starts and connects to
# it; without one the headless front end connects, references the machine and runs a
# sample program, printing its log as it goes, and the window is rendered into a PNG.
# MIVORA_PROGRAM=FILE runs another program, MIVORA_ORIGIN=X,Y,Z sets its work origin, and
# MIVORA_TIME_SCALE (default 10) speeds up motion.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bin=${MIVORA_BUILD_DIR:-$root/build}/bin
program=${MIVORA_PROGRAM:-$bin/samples/obrys.nc}

"$bin/mivora-cli" selfcheck

# The simulator stays up while the control channel (its stdin) is open.
coproc SIM { exec "$bin/kpxsim" --com 1 --program-dir "$bin" --time-scale "${MIVORA_TIME_SCALE:-10}"; }
trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
read -r ready <&"${SIM[0]}"
echo "kpxsim: $ready"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/mivora" --program-dir "$bin"
  exit 0
fi

"$bin/mivora-cli" connect --com 1
"$bin/mivora-cli" run "$program" --ref --origin "${MIVORA_ORIGIN:-60,60,-20}" --tool measure --intr continue

shot=${MIVORA_BUILD_DIR:-$root/build}/artifacts/station.png
echo
echo "No display: the window was not opened. To see it, run this on a desktop, or render it:"
echo "  xvfb-run -a -s \"-screen 0 1920x1080x24\" $bin/mivora --program-dir $bin --screenshot $shot --program $program"
if command -v xvfb-run >/dev/null; then
  mkdir -p "$(dirname "$shot")"
  xvfb-run -a -s "-screen 0 1920x1080x24" "$bin/mivora" --program-dir "$bin" --screenshot "$shot" --program "$program" &&
    echo "Rendered: $shot"
fi

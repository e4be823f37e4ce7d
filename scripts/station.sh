#!/usr/bin/env bash
# Sets up, builds and runs the station against the simulated unit: the simulator serves
# COM1 of the program folder, then the station connects, references the machine and runs
# a sample program, printing its log as it goes.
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

"$bin/mivora-cli" connect --com 1
"$bin/mivora-cli" run "$program" --ref --origin "${MIVORA_ORIGIN:-60,60,-20}" --tool measure --intr continue

#!/usr/bin/env bash
# Loads every program of a folder of real-world NC files with `mivora-cli load --adapt` (each
# under a time limit, in a scratch program folder) and compares the outcome with the table
# tests/nc/data/realworld_outcomes.tsv. Not part of ctest: the programs are not in the project.
# Usage: scripts/realworld.sh DIR [CLI]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: realworld.sh DIR [mivora-cli]}
cli=${2:-$root/build/bin/mivora-cli}
table=$root/tests/nc/data/realworld_outcomes.tsv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total=0 adapted=0 loaded=0 matched=0 crashed=0
while IFS=$'\t' read -r file outcome a b; do
  [[ -z "$file" || "$file" == \#* ]] && continue
  total=$((total + 1))
  out=$(cd "$work" && timeout 60 "$cli" load "$dir/$file" --adapt 2>&1)
  rc=$?
  if ((rc > 2)); then
    crashed=$((crashed + 1))
    got="CRASH/HANG rc=$rc"
  elif grep -q '^result: 0' <<<"$out"; then
    keys=$(sed -n 's/^program přizpůsoben (adapted: \(.*\)), předpoklady:$/\1/p' <<<"$out")
    if [[ -n "$keys" ]]; then
      got="adapted	$keys"
      adapted=$((adapted + 1))
    else
      got="loaded"
      loaded=$((loaded + 1))
    fi
  else
    refusal=$(sed -n 's/^přizpůsobení odmítnuto \[\(.*\)\] řádek \([0-9]*\):.*/\1\t\2/p' <<<"$out" | head -1)
    if [[ -n "$refusal" ]]; then
      got="refused	$refusal"
    else
      got="failed	$(grep -m1 -A1 'Chyba při načítání' <<<"$out" | tail -1)"
    fi
  fi
  want="$outcome${a:+	$a}${b:+	$b}"
  if [[ "$got" == "$want" ]]; then
    matched=$((matched + 1))
  else
    printf '%s\n  expected: %s\n  got:      %s\n' "$file" "$want" "$got"
  fi
done <"$table"
echo "adapted $adapted of $total, loaded unadapted $loaded (as the table expects: $matched of $total; crashed or hung: $crashed)"
((matched == total && crashed == 0))

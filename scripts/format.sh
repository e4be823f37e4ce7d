#!/usr/bin/env bash
# Applies the tree's one style (.clang-format) to every C++ source; with --check only lists
# the files that differ from it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}" 2>&1 | grep -o '^[^:]*:' | sort -u | tr -d ':' || true
else
  clang-format -i "${files[@]}"
fi

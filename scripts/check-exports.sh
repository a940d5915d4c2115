#!/usr/bin/env bash
# check-exports.sh <build-dir-i686>: compares the export table of the 32-bit
# ClearCache.exe with scripts/expected-exports-i686.txt and prints the difference.
# check-exports.sh --update <build-dir-i686>: rewrites that list from the executable
# (after classes were added to or removed from the exported libraries).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
expected="$root/scripts/expected-exports-i686.txt"

update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
[ $# -eq 1 ] || { echo "usage: check-exports.sh [--update] <build-dir-i686>" >&2; exit 2; }
exe="$1/app/ClearCache.exe"
[ -f "$exe" ] || { echo "check-exports: $exe is missing" >&2; exit 1; }

fmt=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
[ "$fmt" = pei-i386 ] || { echo "check-exports: $exe is $fmt, not pei-i386" >&2; exit 1; }

# The names of the export directory's name pointer table, one a line, sorted.
actual=$(x86_64-w64-mingw32-objdump -p "$exe" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' |
  LC_ALL=C sort)
[ -n "$actual" ] || { echo "check-exports: $exe exports nothing" >&2; exit 1; }

if [ $update = 1 ]; then
  printf '%s\n' "$actual" >"$expected"
  echo "check-exports: wrote $(printf '%s\n' "$actual" | wc -l) names to ${expected#$root/}"
  exit 0
fi

[ -f "$expected" ] || { echo "check-exports: ${expected#$root/} is missing (run with --update)" >&2; exit 1; }
if ! diff -u --label expected --label actual "$expected" <(printf '%s\n' "$actual"); then
  echo "check-exports: the export table of $(basename "$exe") differs from ${expected#$root/}" >&2
  echo "check-exports: when the change is intended, run scripts/check-exports.sh --update $1" >&2
  exit 1
fi
echo "check-exports: $(printf '%s\n' "$actual" | wc -l) exports as expected"

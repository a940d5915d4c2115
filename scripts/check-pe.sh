#!/usr/bin/env bash
# check-pe.sh <exe> <i386|x86-64>: the executable has the expected machine type and
# imports system DLLs only (the static build needs nothing beside it), at start or on
# first use (delay-loaded).
set -euo pipefail
exe=$1; want=$2
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
fmt=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
case "$want" in
  i386)   [ "$fmt" = pei-i386 ] || { echo "check-pe: $exe is $fmt, not pei-i386" >&2; exit 1; } ;;
  x86-64) [ "$fmt" = pei-x86-64 ] || { echo "check-pe: $exe is $fmt, not pei-x86-64" >&2; exit 1; } ;;
esac
system='^(kernel32|user32|gdi32|gdiplus|comctl32|comdlg32|advapi32|shell32|shlwapi|ole32|oleaut32|uuid|ws2_32|wininet|imm32|msimg32|version|winmm|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+|bcrypt|crypt32|secur32|rpcrt4|uxtheme|dwmapi|ntdll)\.dll$'
delayed=$(python3 "$(dirname "${BASH_SOURCE[0]}")/pe-delay-imports.py" "$exe") ||
  { echo "check-pe: cannot list the delay-loaded DLLs of $exe" >&2; exit 1; }
bad=0
while read -r dll; do
  [ -n "$dll" ] || continue
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system"; then
    echo "check-pe: $exe imports non-system DLL $dll" >&2; bad=1
  fi
done < <(echo "$dump" | sed -n 's/^\s*DLL Name: //p'; echo "$delayed")
[ $bad = 0 ] && echo "check-pe: $(basename "$exe") is $fmt and imports system DLLs only" \
  "($(echo "$delayed" | grep -c . || true) of them on first use)"
exit $bad

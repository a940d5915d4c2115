#!/usr/bin/env bash
# check-pe.sh [--self-test] <exe> <i386|x86-64>: the executable has the expected machine
# type; imports system DLLs only (the static build needs nothing beside it), at start or on
# first use (delay-loaded); its delay-load descriptors and code are sound and every
# delay-loaded function that its objects call has its slot (pe-delay-imports.py, with
# <exe>.inputs, which the build writes beside it); and it carries
# resources/ClearCache.manifest byte for byte as its application manifest (resource 1 of
# type 24).
# --self-test: the delay-load check must also refuse broken copies of the executable.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
selftest=0
if [ "${1:-}" = "--self-test" ]; then selftest=1; shift; fi
[ $# -eq 2 ] || { echo "usage: check-pe.sh [--self-test] <exe> <i386|x86-64>" >&2; exit 2; }
exe=$1; want=$2
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
fmt=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
case "$want" in
  i386)   [ "$fmt" = pei-i386 ] || { echo "check-pe: $exe is $fmt, not pei-i386" >&2; exit 1; } ;;
  x86-64) [ "$fmt" = pei-x86-64 ] || { echo "check-pe: $exe is $fmt, not pei-x86-64" >&2; exit 1; } ;;
  *) echo "check-pe: unknown machine $want" >&2; exit 2 ;;
esac
inputs="$exe.inputs"
[ -f "$inputs" ] || { echo "check-pe: $inputs is missing (the build writes it)" >&2; exit 1; }
system='^(kernel32|user32|gdi32|gdiplus|comctl32|comdlg32|advapi32|shell32|shlwapi|ole32|oleaut32|uuid|ws2_32|wininet|imm32|msimg32|version|winmm|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+|bcrypt|crypt32|secur32|rpcrt4|uxtheme|dwmapi|ntdll)\.dll$'
delayed=$(python3 "$here/pe-delay-imports.py" --inputs "$inputs" "$exe") ||
  { echo "check-pe: the delay-loaded DLLs of $exe fail their check" >&2; exit 1; }
bad=0
while read -r dll; do
  [ -n "$dll" ] || continue
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system"; then
    echo "check-pe: $exe imports non-system DLL $dll" >&2; bad=1
  fi
done < <(echo "$dump" | sed -n 's/^\s*DLL Name: //p'; echo "$delayed")
if ! python3 "$here/pe-resource.py" "$exe" 24 1 | cmp -s - "$here/../resources/ClearCache.manifest"; then
  echo "check-pe: the manifest of $exe (resource 1 of type 24) differs from resources/ClearCache.manifest" >&2
  bad=1
fi
if [ $selftest = 1 ] && ! python3 "$here/pe-delay-imports.py" --self-test --inputs "$inputs" "$exe"; then
  echo "check-pe: the delay-load check does not refuse every broken copy of $exe" >&2
  bad=1
fi
[ $bad = 0 ] && echo "check-pe: $(basename "$exe") is $fmt, imports system DLLs only" \
  "($(echo "$delayed" | grep -c . || true) of them on first use) and carries the manifest"
exit $bad

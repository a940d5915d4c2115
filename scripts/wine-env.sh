# Sourced by the scripts that run Windows programs: 64-bit Wine only (this kernel runs
# no 32-bit code), quiet, no desktop menu entries, and a prefix of the project's own.
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64

# wine_ensure_prefix: creates $WINEPREFIX once (about 13 s), safe when called concurrently.
wine_ensure_prefix() {
  : "${WINEPREFIX:?WINEPREFIX must be set}"
  [ -f "$WINEPREFIX/.project-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.project-ready" ]; then
      "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
      "$WINESERVER" -w
      # Without a window manager, hiding or destroying a managed window waits 2 s.
      "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      "$WINESERVER" -w
      touch "$WINEPREFIX/.project-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

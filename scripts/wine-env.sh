# Sourced by the scripts that run Windows programs: 64-bit Wine only (this kernel runs
# no 32-bit code), quiet, no desktop menu entries, and a prefix of the project's own.
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64

# The project's settings of a prefix; raise the version when they change, and every prefix
# (also one made before) gets them on its next use.
WINE_PREFIX_SETTINGS_VERSION=2

# wine_prefix_settings: writes the project's settings into $WINEPREFIX.
wine_prefix_settings() {
  local reg=("$WINELOADER" reg add)
  # Without a window manager, hiding or destroying a managed window waits 2 s.
  "${reg[@]}" 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || return 1
  # Texts in every language under any display language, as on Windows, which links CJK
  # fonts to the Latin ones: the skins' Arial gets the installed CJK font as a fallback.
  "${reg[@]}" 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Arial \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || return 1
  # Tahoma (tooltips, message boxes) is replaced outright: Wine rewrites Tahoma's links
  # whenever the display language's code page changes, so a link would not last.
  "${reg[@]}" 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d 'WenQuanYi Micro Hei' /f \
    >/dev/null 2>&1 || return 1
}

# wine_ensure_prefix: creates $WINEPREFIX once (about 13 s) and keeps its settings current;
# safe when called concurrently.
wine_ensure_prefix() {
  : "${WINEPREFIX:?WINEPREFIX must be set}"
  local ready="$WINEPREFIX/.project-ready"
  [ "$(cat "$ready" 2>/dev/null)" = "$WINE_PREFIX_SETTINGS_VERSION" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ "$(cat "$ready" 2>/dev/null)" = "$WINE_PREFIX_SETTINGS_VERSION" ] && exit 0
    fresh=0
    if [ ! -f "$ready" ]; then
      fresh=1
      "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
      "$WINESERVER" -w
    fi
    wine_prefix_settings || { echo "wine-env: cannot write the settings of $WINEPREFIX" >&2; exit 1; }
    # A prefix in use keeps its server (and the tests theirs): only a new one is waited for.
    [ $fresh = 1 ] && "$WINESERVER" -w
    echo "$WINE_PREFIX_SETTINGS_VERSION" >"$ready"
  ) 9>"$WINEPREFIX.lock"
}

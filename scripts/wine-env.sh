# Sourced by the scripts that run Windows programs: 64-bit Wine only (this kernel runs
# no 32-bit code), quiet, no desktop menu entries, and a prefix of the project's own.
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
# Wine reads and writes the host's file names in the locale's character set: UTF-8, also
# where the caller's locale is "C" (as on many CI machines), or a name beyond ASCII in the
# checkout's path or a test's folder could not be reached. (A display language that a test
# chooses through LC_ALL stays.)
case "${LC_ALL:-}" in
  "") [ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_CTYPE=C.UTF-8 ;;
  C | POSIX) export LC_ALL=C.UTF-8 ;;
esac

# The project's settings of a prefix; raise the version when they change, and every prefix
# (also one made before) gets them on its next use.
WINE_PREFIX_SETTINGS_VERSION=3

# A prefix reaches nothing outside its build tree (the folder holding it): instead of
# Wine's Z: (the host's "/") it has this drive leading to the build tree, where the test
# programs and their working folders lie.
WINE_BUILD_DRIVE=d:
# The host programs that tests start (ln, rm, sh), as copies in the prefix (C:\host-tools):
# through a link Wine would delete the host's own file.
WINE_HOST_TOOLS="drive_c/host-tools"
WINE_INF=/usr/share/wine/wine.inf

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

# wine_build_tree: the physical path of the folder holding $WINEPREFIX.
wine_build_tree() {
  (cd "$(dirname "$WINEPREFIX")" && pwd -P)
}

# wine_inside <path> <tree>: whether path is tree or lies below it.
wine_inside() {
  case "$1/" in "$2"/*) return 0 ;; esac
  return 1
}

# wine_prefix_confined: whether $WINEPREFIX is as wine_confine_prefix leaves it.
wine_prefix_confined() {
  local tree dd entry tool
  tree=$(wine_build_tree) || return 1
  dd="$WINEPREFIX/dosdevices"
  [ "$(cat "$WINEPREFIX/.update-timestamp" 2>/dev/null)" = disable ] || return 1
  [ "$(readlink "$dd/$WINE_BUILD_DRIVE")" = "$tree" ] || return 1
  for entry in "$dd"/?: "$dd"/unc/*/*; do
    [ -L "$entry" ] || continue
    wine_inside "$(readlink -m "$entry")" "$tree" || return 1
  done
  [ -z "$(find "$WINEPREFIX/drive_c/users" -path '*/Temp/*' -prune -o -type l -print -quit 2>/dev/null)" ] || return 1
  for tool in ln rm sh; do
    [ -f "$WINEPREFIX/$WINE_HOST_TOOLS/$tool" ] && [ ! -L "$WINEPREFIX/$WINE_HOST_TOOLS/$tool" ] || return 1
  done
}

# wine_confine_prefix: leaves $WINEPREFIX no way out of its build tree. Every drive or
# share that leads outside goes; the build tree gets a drive; the user folders that Wine
# links to the host's home become plain folders (Wine links a user folder only where none
# exists, so they stay); Wine no longer updates the prefix by itself (an update runs only
# in wine_ensure_prefix, which confines again); the host tools are copies.
wine_confine_prefix() {
  local tree dd entry link tool
  tree=$(wine_build_tree) || return 1
  dd="$WINEPREFIX/dosdevices"
  echo disable >"$WINEPREFIX/.update-timestamp" || return 1
  for entry in "$dd"/?: "$dd"/unc/*/*; do
    [ -L "$entry" ] || continue
    wine_inside "$(readlink -m "$entry")" "$tree" || rm -f "$entry" || return 1
  done
  ln -sfn "$tree" "$dd/$WINE_BUILD_DRIVE" || return 1
  while IFS= read -r -d '' link; do
    rm -f "$link" && mkdir "$link" || return 1
  done < <(find "$WINEPREFIX/drive_c/users" -path '*/Temp/*' -prune -o -type l -print0)
  mkdir -p "$WINEPREFIX/$WINE_HOST_TOOLS" || return 1
  for tool in ln rm sh; do
    rm -f "$WINEPREFIX/$WINE_HOST_TOOLS/$tool" && cp -L "/bin/$tool" "$WINEPREFIX/$WINE_HOST_TOOLS/$tool" || return 1
  done
  wine_prefix_confined
}

# wine_same_wine: whether the prefix's ready mark carries the time of the installed
# Wine's wine.inf, which the mark gets once the prefix has that Wine's update.
wine_same_wine() {
  [ ! -e "$WINE_INF" ] || { [ ! "$WINE_INF" -nt "$1" ] && [ ! "$WINE_INF" -ot "$1" ]; }
}

# wine_prefix_intact: a quick look (no programs started, for every test program) at the
# parts of the confinement that Wine or a test could undo: only the known drive letters
# (C:, the build tree's, and M: to Y: that tests map into their own folders), the time
# stamp and the host tools.
wine_prefix_intact() {
  local dd="$WINEPREFIX/dosdevices" entry stamp tool
  read -r stamp 2>/dev/null <"$WINEPREFIX/.update-timestamp" && [ "$stamp" = disable ] || return 1
  [ -L "$dd/$WINE_BUILD_DRIVE" ] || return 1
  for entry in "$dd"/?:; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case "${entry##*/}" in c: | "$WINE_BUILD_DRIVE" | [m-y]:) ;; *) return 1 ;; esac
  done
  for tool in ln rm sh; do
    [ -f "$WINEPREFIX/$WINE_HOST_TOOLS/$tool" ] && [ ! -L "$WINEPREFIX/$WINE_HOST_TOOLS/$tool" ] || return 1
  done
}

# wine_prefix_ready [--check-all]: whether $WINEPREFIX has this version's settings and the
# installed Wine's update, and is confined (looked at in full with --check-all).
wine_prefix_ready() {
  local ready="$WINEPREFIX/.project-ready" version
  read -r version 2>/dev/null <"$ready" && [ "$version" = "$WINE_PREFIX_SETTINGS_VERSION" ] || return 1
  wine_same_wine "$ready" || return 1
  if [ "${1:-}" = --check-all ]; then wine_prefix_confined; else wine_prefix_intact; fi
}

# wine_ensure_prefix [--check-all]: creates $WINEPREFIX once (about 13 s), keeps its
# settings current and it confined; safe when called concurrently. The scripts that start
# a run look at the confinement in full (--check-all), each test program quickly.
wine_ensure_prefix() {
  : "${WINEPREFIX:?WINEPREFIX must be set}"
  local ready="$WINEPREFIX/.project-ready"
  wine_prefix_ready "${1:-}" && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    wine_prefix_ready --check-all && exit 0
    fresh=0
    if [ ! -f "$ready" ]; then
      fresh=1
      "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
      "$WINESERVER" -w
    else
      # Wine was updated since: the update that Wine would have made by itself, made here.
      # (A prefix made before it was confined still has Wine's own time stamp.)
      read -r stamp 2>/dev/null <"$WINEPREFIX/.update-timestamp"
      if [ "$stamp" = disable ]; then
        wine_same_wine "$ready" || "$WINELOADER" wineboot -u >/dev/null 2>&1 || true
      elif [ -e "$WINE_INF" ] && [ "$stamp" != "$(stat -c %Y "$WINE_INF")" ]; then
        "$WINELOADER" wineboot -u >/dev/null 2>&1 || true
      fi
    fi
    wine_confine_prefix || { echo "wine-env: cannot confine $WINEPREFIX to its build tree" >&2; exit 1; }
    wine_prefix_settings || { echo "wine-env: cannot write the settings of $WINEPREFIX" >&2; exit 1; }
    # A prefix in use keeps its server (and the tests theirs): only a new one is waited for.
    [ $fresh = 1 ] && "$WINESERVER" -w
    echo "$WINE_PREFIX_SETTINGS_VERSION" >"$ready"
    [ ! -e "$WINE_INF" ] || touch -r "$WINE_INF" "$ready"
  ) 9>"$WINEPREFIX.lock"
}

# wine_confine <build tree> <command...>: unless this is already done, runs the command
# (normally the calling script once more) in a mount namespace of its own where "/" and
# every other file system are read-only and only the build tree is writable, and never
# returns; it says in one line whether the namespace confines the run. Where no such
# namespace can be made it says so in one line and returns: the caller goes on with the
# prefix's confinement alone. Either way the host's temporary folder (which the
# wineserver also uses) and home lie in the build tree.
wine_confine() {
  local tree
  tree=$(cd "$1" && pwd -P) || return 1
  shift
  [ "${WINE_CONFINED_TREE:-}" = "$tree" ] && return 0
  export WINE_CONFINED_TREE=$tree TMPDIR="$tree/tmp" HOME="$tree/home"
  mkdir -p "$TMPDIR" "$HOME"
  if unshare -r -m true 2>/dev/null; then
    exec unshare -r -m bash -c '
      tree=$1; shift
      # Each mount point (octal escapes decoded) with the options of its top mount.
      mounts() {
        awk "{o[\$5] = \$6} END {for (m in o) print o[m], m}" /proc/self/mountinfo |
          while read -r o m; do printf "%s %b\n" "$o" "$m"; done
      }
      allowed() { case "$1" in /proc | /proc/* | /dev/pts) return 0 ;; esac; [ "$1" = "$tree" ]; }
      if mount --rbind "$tree" "$tree" 2>/dev/null; then
        mounts | while read -r o m; do
          allowed "$m" || mount -o remount,bind,ro "$m" 2>/dev/null
        done
      fi
      confined=1 seen=0
      while read -r o m; do
        if [ "$m" = "$tree" ]; then
          seen=1
          case ",$o," in *,rw,*) ;; *) confined=0 ;; esac
        elif ! allowed "$m"; then
          case ",$o," in *,ro,*) ;; *) confined=0 ;; esac
        fi
      done < <(mounts)
      if [ $confined = 1 ] && [ $seen = 1 ]; then
        echo "${0##*/}: the run is confined: only the build tree $tree is writable, \"/\" and every other file system read-only"
      else
        echo "${0##*/}: the mount namespace could not make \"/\" read-only; the run is confined by its Wine prefix alone" >&2
      fi
      exec "$@"' "${0##*/}" "$tree" "$@"
  fi
  echo "${0##*/}: no mount namespace here (unshare -r -m); the run is confined by its Wine prefix alone" >&2
}

#!/usr/bin/env bash
# The first entry of a process snapshot is terminated like any other. Under Wine the
# first entry is the oldest process of the server, so the case needs a server whose
# first process is ours: a prefix of its own that shares the test prefix's drive C, its
# drive of the build tree and its registry files (a copy), ended with everything in it
# afterwards. Like the test prefix, it has no drive leading out of the build tree.
#   first_entry.sh <first_entry_probe.exe> <scratch folder>
set -uo pipefail
probe=$1 scratch=$2
# The scratch folder is removed afterwards: accept only the one the build gives.
case "$scratch" in */first_entry) ;; *) echo "unexpected scratch folder: $scratch"; exit 2 ;; esac
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
wine_ensure_prefix
shared=$WINEPREFIX

rm -rf "$scratch"
mkdir -p "$scratch/prefix/dosdevices"
ln -s "$shared/drive_c" "$scratch/prefix/drive_c"
ln -s ../drive_c "$scratch/prefix/dosdevices/c:"
build_tree=$(readlink "$shared/dosdevices/$WINE_BUILD_DRIVE")
[ -n "$build_tree" ] || { echo "the test prefix has no drive of the build tree"; exit 2; }
ln -s "$build_tree" "$scratch/prefix/dosdevices/$WINE_BUILD_DRIVE"
# Without the time stamp ("disable") Wine would update the prefix, writing into the
# shared drive C.
cp "$shared"/*.reg "$shared/.update-timestamp" "$scratch/prefix/"
cp "$probe" "$scratch/MVXClient.exe"
cp "$probe" "$scratch/FirstEntryCheck.exe"

export WINEPREFIX=$scratch/prefix
cleanup() { "$WINESERVER" -k >/dev/null 2>&1; rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 143' TERM INT  # a time-out still ends the private server

# Wine's helper processes inherit the output: keep it away from the caller's pipe.
timeout 90 "$WINELOADER" "$scratch/MVXClient.exe" >"$scratch/out.txt" 2>&1 </dev/null
first=$?
timeout 60 "$WINESERVER" -w
result=$(cat "$scratch/result.txt" 2>/dev/null || echo "no result")
echo "first process exit: $first; checker: $result"
[ "$result" = "kill 1 exit 0" ] && [ "$first" = 0 ]

#!/bin/sh
# Runs a command on a session bus of its own, in a throw-away desktop whose default application
# for every file records the path it was given: a symbolic link "$QM_OPENED" pointing at it.
#   scripts/with-file-desktop.sh <program> [args...]
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/data" "$tmp/runtime" "$tmp/config" "$tmp/cache"
mkdir "$tmp/data/applications"
export XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export QM_OPENED="$tmp/opened"
cat > "$tmp/data/applications/qm-recorder.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=ln -s %f $QM_OPENED
MimeType=text/plain;application/octet-stream;inode/directory;
NoDisplay=true
DESKTOP
cat > "$tmp/config/mimeapps.list" <<LIST
[Default Applications]
text/plain=qm-recorder.desktop
application/octet-stream=qm-recorder.desktop
inode/directory=qm-recorder.desktop
LIST
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- "$@"

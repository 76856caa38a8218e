#!/bin/sh
# Runs a command on a session bus of its own with an unlocked, throw-away keyring serving the
# Secret Service; the keyring's files live in a temporary folder removed afterwards.
#   scripts/with-keyring.sh <program> [args...]
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/data" "$tmp/runtime" "$tmp/config" "$tmp/cache"
export XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
unset DBUS_SESSION_BUS_ADDRESS
# The keyring daemon stays until the bus ends with the command.
dbus-run-session -- sh -c '
  printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' with-keyring "$@"

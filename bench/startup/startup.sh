#!/usr/bin/env bash
# Start-up time of qm-desktop beside Debian's MiniBrowser showing the same interface build
# (read from disk, served over loopback HTTP, as the page asks for its files by absolute path),
# in a private X display and session bus with a throw-away unlocked keyring.
#
# "Painted" is seen the same way for both programs, from outside: a watcher grabs the screen
# every few milliseconds from the launch on, and the time is that of the first grab that already
# looks like the screen the program settles on (qm-paint-watch). Each program starts cold (new
# data, cache and configuration folders: no WebKit caches, no earlier run) and then warm (the
# same folders again). The restored workspace is qm-desktop's own: the demo test server with
# a stored sign-in. Screens are kept under build/bench/startup/ for a person to look at.
# Goal: qm-desktop to the sign-in screen at most 1.1 x MiniBrowser (last line).
#   startup.sh <qm-paint-watch> <qm-desktop> <qm-testserver> <qm-probe> <interface dist folder>
set -euo pipefail

if [[ -z "${QM_BENCH_INNER:-}" ]]; then
  export QM_BENCH_INNER=1 NO_AT_BRIDGE=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- "$0" "$@"
fi

WATCH="$1" APP="$2" SERVER="$3" PROBE="$4" DIST="$5"
MINI=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
SETTLE_MS=${QM_STARTUP_SETTLE_MS:-8000}
RUNS=${QM_STARTUP_RUNS:-3}
shots="$(dirname "$WATCH")/startup"
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
# The test server writes its development certificate under the home folder, where the clients
# look for it.
export HOME="$work/home"
mkdir -p "$HOME"
printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets > /dev/null

# Folders of one profile; "fresh" empties them first.
profile() {
  local dir="$work/profile-$1"
  [[ "$2" == fresh ]] && rm -rf "$dir"
  mkdir -p -m 700 "$dir/data" "$dir/cache" "$dir/config"
  export XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config"
}

# One launch: the painted time in ms.
watch() {
  local name=$1; shift
  "$WATCH" --settle-ms "$SETTLE_MS" --png "$shots/$name.png" -- "$@" 2> "$work/$name.log" | awk '{print $2}'
}

# The median of the arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Cold then warm runs of one program: "cold warm" medians.
measure() {
  local name=$1; shift
  local cold=() warm=()
  for r in $(seq "$RUNS"); do
    profile "$name" fresh
    cold+=("$(watch "$name-cold" "$@")")
    warm+=("$(watch "$name-warm" "$@")")
  done
  echo "$(median "${cold[@]}") $(median "${warm[@]}")"
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$DIST" > /dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 50); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null && break; sleep 0.1; done

read -r mini_cold mini_warm < <(measure minibrowser "$MINI" --geometry=1200x800 "http://127.0.0.1:$port/index.html")
# No server: the interface shows the sign-in screen.
read -r app_cold app_warm < <(measure signin "$APP" --server "https://127.0.0.1:9")

# The workspace: the demo server, signed in once with the sign-in kept.
"$SERVER" --demo --home "$HOME" > "$work/server.out" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do [[ $(wc -l < "$work/server.out") -ge 2 ]] && break; sleep 0.1; done
address=$(head -n 1 "$work/server.out")
read -r _ _ login password < <(sed -n 2p "$work/server.out")
ws_cold=() ws_warm=()
for r in $(seq "$RUNS"); do
  profile workspace fresh
  "$PROBE" session login --server "$address" --login "$login" --password "$password" --auto-login true --seconds 0 \
    > "$work/login.out" 2>&1 || { cat "$work/login.out"; exit 1; }
  ws_cold+=("$(watch workspace-cold "$APP" --server "$address")")
  ws_warm+=("$(watch workspace-warm "$APP" --server "$address")")
done

printf '%-34s %8s %8s\n' "to the painted screen (ms, median)" cold warm
printf '%-34s %8s %8s\n' "MiniBrowser, same interface" "$mini_cold" "$mini_warm"
printf '%-34s %8s %8s\n' "qm-desktop, sign-in screen" "$app_cold" "$app_warm"
printf '%-34s %8s %8s\n' "qm-desktop, restored workspace" "$(median "${ws_cold[@]}")" "$(median "${ws_warm[@]}")"
awk -v a="$app_cold" -v b="$mini_cold" -v c="$app_warm" -v d="$mini_warm" 'BEGIN {
  printf "sign-in screen: qm-desktop / MiniBrowser = %.2f cold, %.2f warm (goal: at most 1.1)\n", a / b, c / d }'

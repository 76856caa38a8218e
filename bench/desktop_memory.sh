#!/usr/bin/env bash
# Memory of qm-desktop beside Debian's MiniBrowser showing the same interface build, both in a
# private X display and session bus. For each program and each of its WebKit helper processes:
# RSS, RssAnon, RssShmem and PSS (kB, from /proc/<pid>/smaps_rollup) 5 s after the page loaded.
# Goal: the application's UI process holds at most 32 MB anonymous memory and its RSS is at
# most 1.10 times MiniBrowser's.
#   desktop_memory.sh <qm-desktop> <interface dist folder>
set -euo pipefail

if [[ -z "${QM_BENCH_INNER:-}" ]]; then
  export QM_BENCH_INNER=1 NO_AT_BRIDGE=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- "$0" "$@"
fi

APP="$1"
DIST="$2"
MINI=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# The process and every descendant, one "pid name" a line.
tree() {
  local pid=$1
  echo "$pid $(cat /proc/$pid/comm 2>/dev/null)"
  for child in $(cat /proc/$pid/task/*/children 2>/dev/null); do tree "$child"; done
}

# RSS, RssAnon, RssShmem and PSS of the named processes of a tree.
measure() {
  local label=$1 root=$2
  tree "$root" | while read -r pid name; do
    case "$name" in
      qm-desktop|MiniBrowser|WebKitWebProces|WebKitNetworkPr) ;;
      *) continue ;;
    esac
    local rss anon shmem pss
    rss=$(awk '/^VmRSS:/ {print $2}' /proc/$pid/status)
    anon=$(awk '/^RssAnon:/ {print $2}' /proc/$pid/status)
    shmem=$(awk '/^RssShmem:/ {print $2}' /proc/$pid/status)
    pss=$(awk '/^Pss:/ {print $2}' /proc/$pid/smaps_rollup)
    printf '%-12s %-16s %8d %8d %8d %8d\n' "$label" "$name" "$rss" "$anon" "$shmem" "$pss"
  done
}

printf '%-12s %-16s %8s %8s %8s %8s\n' program process RSS RssAnon RssShmem PSS
# qm-desktop: 5 s after "interface loaded".
"$APP" > "$work/app.log" 2>&1 &
app=$!
pids+=("$app")
for _ in $(seq 300); do grep -q "interface loaded" "$work/app.log" && break; sleep 0.1; done
grep -q "interface loaded" "$work/app.log" || { echo "qm-desktop did not load its interface"; exit 1; }
sleep 5
measure qm-desktop "$app" | tee "$work/app.txt"

# MiniBrowser on the same build over loopback HTTP; it reports no load, so it gets the
# application's load time plus the same 5 s.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$DIST" > /dev/null 2>&1 &
pids+=($!)
sleep 1
"$MINI" "http://127.0.0.1:$port/index.html" > /dev/null 2>&1 &
mini=$!
pids+=("$mini")
sleep 8
measure MiniBrowser "$mini" | tee "$work/mini.txt"

app_rss=$(awk '$2=="qm-desktop" {print $3}' "$work/app.txt")
mini_rss=$(awk '$2=="MiniBrowser" {print $3}' "$work/mini.txt")
app_anon=$(awk '$2=="qm-desktop" {print $4}' "$work/app.txt")
web_anon=$(awk '$2=="WebKitWebProces" {print $4}' "$work/app.txt")
mini_web_anon=$(awk '$2=="WebKitWebProces" {print $4}' "$work/mini.txt")
awk -v a="$app_rss" -v m="$mini_rss" -v anon="$app_anon" -v web="$web_anon" -v mweb="$mini_web_anon" 'BEGIN {
  ratio = a / m; mb = anon / 1024
  printf "web process RssAnon ratio qm-desktop/MiniBrowser (same page): %.3f\n", web / mweb
  printf "UI process RSS ratio qm-desktop/MiniBrowser: %.3f; UI process RssAnon: %.1f MB (goal RSS <= 1.10 x, RssAnon <= 32 MB: %s)\n",
    ratio, mb, (ratio <= 1.10 && mb <= 32) ? "met" : "not met" }'

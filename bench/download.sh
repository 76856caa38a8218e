#!/bin/sh
# The attachment download against curl: 256 MiB from a local test server, the client through
# `qm-probe download` (streamed to a .part file, synced and renamed), the baseline
# `curl -sS -o FILE URL` followed by `sync FILE`; same URL, same run, best of three each.
# Prints both times, the throughput ratio (client over curl; the target is at least 0.95)
# and the client's peak resident memory.
#   bench/download.sh <qm-testserver> <qm-probe>
set -eu
server_bin=$1 probe=$2
size=268435456
id=00000000-0000-4000-8000-0000000000f1
tmp=$(mktemp -d)
trap 'kill $server_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT INT TERM
"$server_bin" --demo --home "$tmp" --seconds 900 --file-bytes $size --token-file "$tmp/token" > "$tmp/server.out" &
server_pid=$!
for _ in $(seq 1 200); do [ -s "$tmp/server.out" ] && [ -s "$tmp/token" ] && break; sleep 0.05; done
base=$(head -n 1 "$tmp/server.out")
token=$(cat "$tmp/token")
port=${base##*:}
openssl x509 -inform der -in "$tmp/.qm-dev/tls/localhost-$port.der" -out "$tmp/ca.pem"
url="$base/api/v1/attachments/$id"
args="{\"attachment\":{\"id\":\"$id\",\"filename\":\"bench.bin\",\"size\":$size,\"content_type\":\"application/octet-stream\"}}"

now() { date +%s.%N; }
best_ours=999999 best_curl=999999 rss=0
for round in 1 2 3; do
  rm -rf "$tmp/dl" "$tmp/curl.bin"
  start=$(now)
  echo "$args" | HOME="$tmp" QM_TOKEN="$token" /usr/bin/time -f "%M" -o "$tmp/rss" \
    "$probe" download --server "$base" --dir "$tmp/dl" > /dev/null
  end=$(now)
  t=$(echo "$end - $start" | bc)
  best_ours=$(echo "if ($t < $best_ours) $t else $best_ours" | bc)
  r=$(cat "$tmp/rss")
  [ "$r" -gt "$rss" ] && rss=$r
  start=$(now)
  curl -sS --cacert "$tmp/ca.pem" -H "Authorization: Bearer $token" -o "$tmp/curl.bin" "$url"
  sync "$tmp/curl.bin"
  end=$(now)
  t=$(echo "$end - $start" | bc)
  best_curl=$(echo "if ($t < $best_curl) $t else $best_curl" | bc)
  cmp -s "$tmp/curl.bin" "$tmp/dl/bench.bin" || { echo "download_bench: the two files differ" >&2; exit 1; }
done
ratio=$(echo "scale=3; $best_curl / $best_ours" | bc)
echo "download_bench: 256 MiB client ${best_ours}s curl ${best_curl}s throughput ratio $ratio (target >= 0.95); client peak RSS $((rss / 1024)) MiB"

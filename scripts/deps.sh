#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need. The lists live in
# scripts/packages.d/*.txt, one package per line; each module keeps its own list.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(cat "$here"/packages.d/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#wanted[@]} packages present"
else
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  apt_install() { "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
  if ! apt_install; then
    "${sudo_cmd[@]}" apt-get update
    apt_install
  fi
fi

# The interface's lock file needs Node.js 20.19 or newer (Debian's own nodejs is older).
if ! command -v node >/dev/null 2>&1; then
  echo "deps: Node.js 20.19 or newer is needed to build the interface; 'node' is not on PATH" >&2
  exit 1
fi
node_version=$(node --version | sed 's/^v//')
IFS=. read -r node_major node_minor _ <<<"$node_version"
if (( node_major < 20 || (node_major == 20 && node_minor < 19) )); then
  echo "deps: Node.js $node_version found; the interface build needs 20.19 or newer (install it from nodejs.org or NodeSource)" >&2
  exit 1
fi

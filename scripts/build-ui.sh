#!/usr/bin/env bash
# Builds the web interface, which the executable embeds.
#   build-ui.sh            into apps/desktop/ui/dist
#   build-ui.sh COPY       from a copy of the sources in COPY, into COPY/dist; the source
#                          folder is only read (this is what the CMake build does)
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
UI="$SCRIPTS/../apps/desktop/ui"
if [[ $# -ge 1 ]]; then
  mkdir -p "$1"
  COPY="$(cd "$1" && pwd)"
  # Everything but the installed packages and an earlier build output.
  (cd "$UI" && tar --exclude=./node_modules --exclude=./dist -cf - .) | (cd "$COPY" && tar -xf -)
  UI="$COPY"
fi
cd "$UI"
source "$SCRIPTS/ui-env.sh"

ui_install
timeout 600 npx --no-install vite build

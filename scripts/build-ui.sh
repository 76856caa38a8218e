#!/usr/bin/env bash
# Builds the web interface into apps/desktop/ui/dist, which the executable embeds.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$SCRIPTS/../apps/desktop/ui"
source "$SCRIPTS/ui-env.sh"

ui_install
timeout 300 npx --no-install vite build

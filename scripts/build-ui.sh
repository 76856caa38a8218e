#!/usr/bin/env bash
# Builds the web interface into apps/desktop/ui/dist, which the executable embeds.
set -euo pipefail

UI="$(cd "$(dirname "${BASH_SOURCE[0]}")/../apps/desktop/ui" && pwd)"
cd "$UI"
source "$(dirname "${BASH_SOURCE[0]}")/ui-env.sh"

ui_install
timeout 300 npx --no-install vite build

#!/usr/bin/env bash
# Lints the web interface: ESLint (typescript-eslint strict type-checked, the rules of hooks, the
# layer rule of eslint.layers.js and the texts rule of eslint.texts.js) and Prettier's formatting
# check. Runs from any directory, without a terminal.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$SCRIPTS/../apps/desktop/ui"
source "$SCRIPTS/ui-env.sh"

ui_install
echo "== eslint"
timeout 900 npx --no-install eslint --max-warnings 0 .
echo "== prettier"
timeout 120 npx --no-install prettier --check .

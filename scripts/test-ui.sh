#!/usr/bin/env bash
# Checks the web interface: install from the lock file, lint, type check, build, unit tests and
# browser tests (Debian's chromium, headless). Runs from any directory, without a terminal.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$SCRIPTS/../apps/desktop/ui"
source "$SCRIPTS/ui-env.sh"

step() { printf '\n== %s\n' "$1"; }

step "npm ci"
ui_install

step "lint"
bash "$SCRIPTS/lint-ui.sh"

step "type check"
timeout 600 npx --no-install tsc --noEmit -p tsconfig.json

step "build"
timeout 600 npx --no-install vite build

step "unit tests"
timeout 600 npx --no-install vitest run

step "browser tests"
# the runner bounds itself; this outer limit catches a browser that will not exit
timeout -k 10 900 npx --no-install playwright test

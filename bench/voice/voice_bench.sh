#!/usr/bin/env bash
# The voice bench with the interface's node packages (Playwright, the media client library)
# installed first.
#
#   voice_bench.sh TESTSERVER PROBE [--seconds N]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
(cd "$here/../../apps/desktop/ui" && source ../../../scripts/ui-env.sh && ui_install >&2)
exec node "$here/voice_bench.mjs" "$@"

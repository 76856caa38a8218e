# Shared by build-ui.sh and test-ui.sh (sourced, with the interface folder as cwd).
export CI="${CI:-true}"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
export npm_config_audit=false npm_config_fund=false npm_config_update_notifier=false

# `npm ci` unless node_modules was installed from this very lock file.
ui_install() {
  local stamp=node_modules/.ui-lock-stamp
  if [[ -f "$stamp" ]] && cmp -s package-lock.json "$stamp"; then
    echo "node_modules is up to date with package-lock.json"
    return
  fi
  timeout 1200 npm ci --no-audit --no-fund </dev/null
  cp package-lock.json "$stamp"
}

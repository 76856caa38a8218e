#!/usr/bin/env bash
# qm-desktop's flags that need no display: their output and exit codes, and that the embedded
# table gives back every file of the interface build byte for byte.
#   headless_test.sh <qm-desktop> <interface dist folder>
set -uo pipefail
APP="$1"
DIST="$2"
failures=0
check() {  # check <what> <expected> <actual>
  if [[ "$2" != "$3" ]]; then
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}
status_of() { "$@" > /dev/null 2>&1; echo $?; }
unset DISPLAY WAYLAND_DISPLAY

check "--version" "qm-desktop 1.7.0" "$("$APP" --version)"
check "--build-info with --server" '"default_server":"https://chat.quillmere.test"' \
  "$("$APP" --build-info --server '  https://chat.quillmere.test// ' | grep -o '"default_server":"[^"]*"')"
check "--build-info version first" '{"version":"1.7.0",' "$("$APP" --build-info | cut -c1-19)"

# Every file of the build, with its type, size and digest, and nothing else.
expected=$(cd "$DIST" && find . -type f | sed 's|^\.||' | sort | while read -r f; do
  printf '%s\t%s\t%s\n' "$f" "$(stat -c %s "$DIST$f")" "$(sha256sum < "$DIST$f" | cut -d' ' -f1)"; done)
check "--list-assets" "$expected" "$("$APP" --list-assets | awk -F'\t' '{print $1 "\t" $3 "\t" $4}')"
check "--list-assets types" "" "$("$APP" --list-assets | awk -F'\t' '$1 ~ /\.m?js$/ && $2 !~ /^text\/javascript/ || $1 ~ /\.html$/ && $2 !~ /^text\/html/')"

page=$("$APP" --asset /)
check "--asset / status" "Status: 200" "$(head -n 1 <<< "$page")"
check "--asset / policy digests" "$(find "$DIST/assets" -name '*.js' -o -name '*.mjs' | wc -l)" \
  "$(grep '^Content-Security-Policy:' <<< "$page" | grep -o "'sha256-[A-Za-z0-9+/=]*'" | wc -l)"
check "--asset unknown path falls back to the page" "$("$APP" --asset /index.html)" "$("$APP" --asset /settings/general)"
check "--asset body" "$(cat "$DIST/index.html")" "$("$APP" --asset / | sed '1,/^$/d')"
check "--asset-raw is not the plain file" "1" "$(cmp -s <("$APP" --asset-raw /index.html) "$DIST/index.html"; echo $?)"
check "--asset-raw of a missing key" "1" "$(status_of "$APP" --asset-raw /index)"
check "unknown flag" "2" "$(status_of "$APP" --bogus)"
check "--asset without a path" "2" "$(status_of "$APP" --asset)"
check "two modes" "2" "$(status_of "$APP" --version --list-assets)"
check "blank --server" "2" "$(status_of "$APP" --build-info --server ' / ')"

[[ $failures -eq 0 ]] && echo "headless flags: all checks passed"
exit $((failures > 0))

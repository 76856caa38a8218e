#!/usr/bin/env bash
# install_test.sh <build folder> tree|package
#   tree:    `cmake --install` into a scratch DESTDIR under the prefix /usr: every file is there
#            with its mode, the entry and the AppStream file pass their validators.
#   package: the .deb that CPack builds: its file list, its control fields, and an install and
#            removal with dpkg into a throw-away root.
set -euo pipefail
build=$1 mode=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

id=com.quillmere.vedov
# path and octal mode of everything installed, relative to the prefix
expected=(
  "bin/qm-desktop 755"
  "share/applications/$id.desktop 644"
  "share/metainfo/$id.metainfo.xml 644"
  "share/icons/hicolor/scalable/apps/$id.svg 644"
)
for size in 16 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png 644"); done

# check_tree <root of the prefix>
check_tree() {
  local root=$1 entry path want got
  for entry in "${expected[@]}"; do
    path=${entry% *} want=${entry##* }
    [ -f "$root/$path" ] || fail "$path is not installed"
    got=$(stat -c %a "$root/$path")
    [ "$got" = "$want" ] || fail "$path has mode $got, not $want"
  done
  local count
  count=$(find "$root" -type f | wc -l)
  [ "$count" -eq "${#expected[@]}" ] || fail "$count files installed, expected ${#expected[@]}: $(find "$root" -type f)"
  for size in 16 48 512; do
    # width and height of the PNG header, big-endian at bytes 16 and 20
    got=$(od -An -tu1 -j16 -N8 "$root/share/icons/hicolor/${size}x${size}/apps/$id.png" |
      awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
  done
  desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate refuses the entry"
  appstreamcli validate --no-net --explain "$root/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli refuses the metainfo file"
  # The entry names the application and starts the installed program under the window's class.
  local entry_file=$root/share/applications/$id.desktop
  for line in "Name=Vantrel Vedov" "Icon=$id" "StartupWMClass=$id" "Categories=Network;InstantMessaging;Chat;"; do
    grep -qxF "$line" "$entry_file" || fail "the entry lacks the line $line"
  done
  local exec
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry_file")
  [ -x "$root/bin/$exec" ] || fail "the entry's program $exec is not installed in bin"
}

case $mode in
  tree)
    DESTDIR=$scratch/root cmake --install "$build" --prefix /usr > "$scratch/install.log" ||
      { cat "$scratch/install.log"; fail "cmake --install failed"; }
    check_tree "$scratch/root/usr"
    # The prefix is honoured too.
    DESTDIR=$scratch/other cmake --install "$build" --prefix /opt/vedov > /dev/null
    [ -x "$scratch/other/opt/vedov/bin/qm-desktop" ] || fail "the prefix /opt/vedov is not honoured"
    ;;
  package)
    (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log") ||
      { cat "$scratch/cpack.log"; fail "cpack failed"; }
    deb=$(ls "$scratch"/out/qm-desktop_*.deb)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = qm-desktop ] || fail "package name $(field Package)"
    [ "$(field Version)" = 1.7.0 ] || fail "package version $(field Version)"
    [ "$(field Recommends)" = "fonts-noto-cjk, fonts-noto-color-emoji" ] || fail "recommends: $(field Recommends)"
    depends=$(field Depends)
    for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libsecret-1-0 libnotify4 libwayland-client0 libc6; do
      grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
    done
    # The tray speaks D-Bus itself: no indicator library is pulled in.
    ! grep -qi "indicator" <<<"$depends" || fail "Depends names an indicator library: $depends"
    # Installed into a throw-away root, the package holds the same tree; removed, it leaves none.
    root=$scratch/root
    mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
    touch "$root/var/lib/dpkg/status"
    # The throw-away root has no libraries: their absence is the only fault forced past.
    dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" > "$scratch/dpkg.log" 2>&1 ||
      { cat "$scratch/dpkg.log"; fail "dpkg cannot install the package"; }
    check_tree "$root/usr"
    dpkg-query --root="$root" -W -f='${Status}' qm-desktop | grep -q "install ok installed" ||
      fail "dpkg does not list the package as installed"
    dpkg --root="$root" --force-not-root --log=/dev/null --purge qm-desktop > /dev/null
    left=$(find "$root" -path "$root/var" -prune -o -type f -print)
    [ -z "$left" ] || fail "removal left files: $left"
    ;;
  *) fail "mode $mode" ;;
esac
echo "ok: $mode"

#!/usr/bin/env bash
# Checks the station's Debian package as a shop would meet it: its contents and control
# fields, lintian (when installed), an installation into a temporary root, the first start
# of mivora-cli by a user who never ran the station (a fresh HOME), the window started by
# the menu entry's command, and the removal. Needs no sudo: dpkg installs into a folder of
# ours. Usage: package_check.sh [DEB] (default: the package scripts/package.sh built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVORA_BUILD_DIR:-$root/build}
deb=${1:-$(ls "$build"/mivora_*_*.deb 2>/dev/null | head -n1)}
[ -f "$deb" ] || { echo "package_check: no package (run scripts/package.sh)" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_check: FAILED: $*" >&2; exit 1; }
step() { echo "package_check: $*"; }

step "contents of $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/mivora /usr/bin/mivora-cli /usr/lib/mivora/kpxsim \
  /usr/share/mivora/Gcode.gcfg /usr/share/mivora/CZHelp/CfgCom.htm /usr/share/mivora/Styles/default.style \
  /usr/share/mivora/samples/obrys.nc /usr/share/applications/mivora.desktop \
  /usr/share/icons/hicolor/scalable/apps/mivora.svg /usr/share/man/man1/mivora.1.gz \
  /usr/share/man/man1/mivora-cli.1.gz /usr/share/doc/mivora/copyright /usr/share/doc/mivora/changelog.gz; do
  grep -qx "$path" "$work/contents" || fail "$path missing"
done
# The machine's settings, logs and port links are the user's, never the package's.
if grep -E '/(default\.cfg|Logs|ports)(/|$)|_tests$' "$work/contents"; then
  fail "the package holds a user's file or a test"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n; do
  [[ ",$depends," == *"$package"* ]] || fail "Depends lacks $package: $depends"
done
dpkg-deb -f "$deb" Description | grep -q dialout || fail "the description does not tell about the group dialout"
if command -v desktop-file-validate >/dev/null; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/mivora.desktop >"$work/mivora.desktop"
  desktop-file-validate "$work/mivora.desktop" || fail "desktop entry"
fi

if command -v lintian >/dev/null; then
  step "lintian"
  lintian --fail-on error "$deb" || fail "lintian reports errors"
else
  step "lintian is not installed: skipped"
fi

step "installing into a temporary root"
inst=$work/root
mkdir -p "$inst/var/lib/dpkg/info" "$inst/var/lib/dpkg/updates"
touch "$inst/var/lib/dpkg/status"
# The temporary root has no other package: the dependencies are this machine's.
dpkg=(dpkg "--root=$inst" --force-not-root "--log=$work/dpkg.log")
"${dpkg[@]}" --force-depends -i "$deb" >"$work/dpkg-install.log" 2>&1 || {
  cat "$work/dpkg-install.log" >&2
  fail "dpkg -i"
}
[ "$("${dpkg[@]}" -s mivora | sed -n 's/^Status: //p')" = "install ok installed" ] || fail "not installed"

step "first start of a fresh user"
home=$work/home
mkdir -p "$home"
user_env=(env -u MIVORA_HOME -u XDG_DATA_HOME -u DISPLAY "HOME=$home")
folder=$home/.local/share/mivora
"${user_env[@]}" "$inst/usr/bin/mivora-cli" selfcheck | tee "$work/selfcheck" || fail "selfcheck"
grep -qx "program folder: $folder" "$work/selfcheck" || fail "selfcheck did not take $folder"
grep -q "not yet configured" "$work/selfcheck" || fail "a folder made from the shipped files is not said to be unconfigured"
for f in Gcode.gcfg CZHelp/CfgCom.htm Styles/default.style samples/obrys.nc not-configured Logs/Mivora-00000000.log; do
  [ -e "$folder/$f" ] || fail "$folder/$f was not made"
done
[ ! -e "$folder/default.cfg" ] || fail "the shipped files made a default.cfg"
grep -q "Sys:Program folder $folder (the user's data folder)" "$folder/Logs/Mivora-00000000.log" ||
  fail "the start-up log does not name the folder"
# Nothing of the user's is written into the installed tree.
[ -z "$(find "$inst/usr" -newer "$work/dpkg-install.log" -print -quit)" ] || fail "the run wrote into /usr"
# Motion needs the machine's settings first.
set +e
"${user_env[@]}" "$inst/usr/bin/mivora-cli" ref >"$work/ref" 2>&1
code=$?
set -e
[ "$code" -eq 3 ] && grep -q "Stroj ještě není nastaven" "$work/ref" || fail "ref in an unconfigured folder: exit $code"

exec_line=$(sed -n 's/^Exec=//p' "$inst/usr/share/applications/mivora.desktop")
if command -v xvfb-run >/dev/null; then
  step "starting the window by the menu entry's command ($exec_line)"
  # The menu finds the program on PATH; the window renders itself and quits.
  PATH="$inst/usr/bin:$PATH" "${user_env[@]}" QT_QPA_PLATFORM=xcb timeout 90 \
    xvfb-run -a -s "-screen 0 1280x800x24" $exec_line --screenshot "$work/window.png" >"$work/window.log" 2>&1 ||
    { cat "$work/window.log" >&2; fail "the window did not start"; }
  [ -s "$work/window.png" ] || fail "the window rendered nothing"
  grep -q "Sys:Program folder not configured yet" "$folder/Logs/Mivora-00000000.log" || fail "window start-up log"
else
  step "xvfb-run is not installed: the window's start skipped"
fi

step "removing"
"${dpkg[@]}" -r mivora >"$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log" >&2; fail "dpkg -r"; }
left=$(find "$inst" -path "$inst/var" -prune -o -type f -print)
[ -z "$left" ] || fail "files left after removal: $left"
[ -d "$folder" ] || fail "the removal took the user's folder"
step "OK"

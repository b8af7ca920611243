#!/usr/bin/env bash
# Builds the Debian package from this build tree, checks its metadata and lintian's verdict, unpacks
# it into a temporary root and starts the installed program there.
#
#   package_test.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n1)
[[ -n $deb ]] || fail "no .deb was built"

# Package metadata: the runtime packages the application needs.
depends=$(dpkg-deb --field "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/^ *//' -e 's/ *$//')
for package in libqt6widgets6 libqt6svg6 libqt6dbus6 qt6-qpa-plugins libqcoro6core0 libqcoro6network0 libqcoro6dbus0 \
               libsecret-1-0 libicu72 fonts-inter fonts-noto-color-emoji hicolor-icon-theme; do
  grep -qx "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"
package=$(dpkg-deb --field "$deb" Package)
app_id=$(basename "$(find "$root/usr/share/applications" -name '*.desktop' | head -n1)" .desktop)
[[ -n $app_id ]] || fail "no desktop entry"
for path in usr/bin/olvane "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
            "usr/share/icons/hicolor/scalable/apps/$app_id.svg" "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
            "usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
  [[ -e "$root/$path" ]] || fail "missing $path"
done
size=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "none")' \
  "$root/usr/share/icons/hicolor/48x48/apps/$app_id.png")
[[ $size == 48x48 ]] || fail "the 48 px icon is $size"

# Debian's own checks of a package: no error or warning (lintian's note about running as root aside).
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>"$work/lintian.err" || { cat "$work/lintian.log" "$work/lintian.err"; fail "lintian"; }
[[ ! -s $work/lintian.log ]] || { cat "$work/lintian.log"; fail "lintian reports tags"; }
for path in "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz" usr/share/man/man1/olvane.1.gz; do
  [[ -e "$root/$path" ]] || fail "missing $path"
done
man -l "$root/usr/share/man/man1/olvane.1.gz" 2>&1 | grep -q -- '--capture-selection' || fail "the manual page does not describe --capture-selection"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -q '^Name=Send Selection to Olvane$' "$root/usr/share/applications/$app_id.desktop" || fail "no selection action"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

# The installed program starts: it answers --version, and a short run with an empty home lives
# until it is asked to stop.
version=$("$root/usr/bin/olvane" --version) || fail "--version"
[[ $version == "Olvane "* ]] || fail "unexpected version line: $version"
home="$work/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
HOME=$home XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  QT_QPA_PLATFORM=offscreen OLVANE_SECRET_BACKEND=file "$root/usr/bin/olvane" >"$work/run.log" 2>&1 &
pid=$!
# A sanitizer build on a busy machine may take a while to get there.
for _ in $(seq 60); do
  [[ -f "$home/.olvane/config.toml" ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the installed program ended on its own"; }
[[ -f "$home/.olvane/config.toml" ]] || { cat "$work/run.log"; fail "the installed program did not prepare its data folder"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || { cat "$work/run.log"; fail "the installed program exited with $status after SIGTERM"; }
echo "package $(basename "$deb") installs, validates and starts"

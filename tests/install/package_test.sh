#!/usr/bin/env bash
# The Debian package, made from this build by scripts/package.sh, checked without installing
# it: its metadata (dpkg-deb -I), its exact file list, the unpacked show run headless from /,
# the desktop entry and the AppStream metainfo through their validators, the icon's size, and
# lintian (errors fail; its warnings are printed). Skipped (77) where the packaging tools are
# not installed (`scripts/bootstrap.sh --for test` installs them) or the build is not Release.
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ "$type" = Release ] || { echo "skipped: packages are made from a Release build, not '$type'"; exit 77; }
[ -f "$build/icons/256x256/velmora.png" ] || {
  echo "the build has no PNG icon: configure it again now that rsvg-convert is installed"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
VELMORA_BUILD_DIR="$build" VELMORA_PACKAGE_PREBUILT=1 \
  VELMORA_MAINTAINER="${VELMORA_MAINTAINER:-Velmora test <test@velmora.invalid>}" \
  "$root/scripts/package.sh" "$work/out"
version="$("$build/src/velmora" --version | awk '{print $2}')"
arch="$(dpkg --print-architecture)"
deb="$work/out/velmora_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb"; ls "$work/out"; exit 1; }
fail() { echo "FAIL: $*"; exit 1; }

# The metadata: the name, the version of --version, this machine's architecture, and
# dependencies on the libraries the show links.
info="$(dpkg-deb -I "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), --version says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends="$(field Depends)"
for lib in libc6 libsdl2 libopenmpt libpng; do
  grep -q "\b$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q "^ Description: real-time audiovisual show" <<<"$info" || fail "no description: $info"

# Exactly these files, owned by root.
expected="./usr/games/velmora
./usr/share/applications/velmora.desktop
./usr/share/doc/velmora/changelog.gz
./usr/share/doc/velmora/copyright
./usr/share/icons/hicolor/256x256/apps/velmora.png
./usr/share/icons/hicolor/scalable/apps/velmora.svg
./usr/share/man/man6/velmora.6.gz
./usr/share/metainfo/org.velmora.Velmora.metainfo.xml
./usr/share/velmora/velmora-timeline.txt
./usr/share/velmora/velmora.dat
./usr/share/velmora/velmora.s3m"
listing="$(dpkg-deb -c "$deb")"
files="$(awk '$1 ~ /^-/ {print $6}' <<<"$listing" | LC_ALL=C sort)"
[ "$files" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$files") || true)"
awk '{print $2}' <<<"$listing" | grep -qv '^root/root$' && fail "a file not owned by root"
grep -q '^-rwxr-xr-x .* ./usr/games/velmora$' <<<"$listing" || fail "the show is not executable"

x="$work/x"
dpkg-deb -x "$deb" "$x"

# The unpacked show, from /, finds its data beside it and runs for a second.
(cd / && "$x/usr/games/velmora" --headless --resolution 320 --quit-after 1 --mute >/dev/null) ||
  fail "the unpacked show did not run"
[ "$("$x/usr/games/velmora" --version)" = "velmora $version" ] || fail "--version"
cmp -s "$x/usr/share/velmora/velmora.dat" "$build/data/velmora.dat" || fail "velmora.dat differs"

# The desktop entry, its program and icon; the metainfo; the icon's size in its PNG header.
desktop="$x/usr/share/applications/velmora.desktop"
out="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $out"
grep -q "error" <<<"$out" && fail "desktop-file-validate: $out"
grep -q '^Exec=velmora\b' "$desktop" || fail "Exec names another program"
grep -q '^Icon=velmora$' "$desktop" || fail "Icon names another icon"
appstreamcli validate --no-net "$x/usr/share/metainfo/org.velmora.Velmora.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q 'docs/gallery/[0-9]*-[a-z0-9]*\.png</image>' \
  "$x/usr/share/metainfo/org.velmora.Velmora.metainfo.xml" || fail "no screenshot from docs/gallery"
size="$(od -An -tx1 -j16 -N8 "$x/usr/share/icons/hicolor/256x256/apps/velmora.png" | tr -d ' \n')"
[ "$size" = 0000010000000100 ] || fail "the PNG icon is not 256x256 ($size)"
zcat "$x/usr/share/man/man6/velmora.6.gz" | grep -q "^\.SH RECORDING" || fail "the manual page"

if command -v lintian >/dev/null; then
  # Errors fail the test; warnings are printed.
  status=0
  report="$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1)" || status=$?
  grep -v "running with root privileges" <<<"$report" || true
  [ "$status" = 0 ] || fail "lintian reports errors"
else
  echo "lintian is not installed: not run"
fi
echo "package $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, $(wc -l <<<"$files") files"

#!/usr/bin/env bash
# Makes the Debian package velmora_<version>_<arch>.deb from a Release build:
#
#   scripts/package.sh [OUTDIR]      (the package goes into OUTDIR, default the build directory)
#
# The build directory is VELMORA_BUILD_DIR (default ./build): configured and built as
# scripts/build.sh --for show does when it is missing, and it must be a Release build. The
# package holds what `cmake --install` puts into /usr, with the show in /usr/games (its data
# stays in /usr/share/velmora, beside it), the manual page compressed, and
# /usr/share/doc/velmora/{copyright,changelog.gz}. Its dependencies are computed by
# dpkg-shlibdeps from the libraries the show links. Maintainer: VELMORA_MAINTAINER, else git's
# user.name and user.email. File times come from SOURCE_DATE_EPOCH, else the last commit, so
# the same build gives the same package.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
case "${1:-}" in
  -h|--help) sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  -*) echo "usage: scripts/package.sh [OUTDIR]" >&2; exit 2 ;;
esac
out="${1:-$build}"

# VELMORA_PACKAGE_PREBUILT=1 (the package test) takes the build as it is: nothing is installed,
# configured or built.
if [ "${VELMORA_PACKAGE_PREBUILT:-}" != 1 ]; then
  "$root/scripts/bootstrap.sh" --for package
  if [ ! -f "$build/CMakeCache.txt" ]; then
    VELMORA_BUILD_TYPE=Release "$root/scripts/build.sh" --for show
  fi
fi
type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [ "$type" != Release ]; then
  echo "scripts/package.sh: $build is a ${type:-default} build; a package is made from a" \
       "Release build (VELMORA_BUILD_DIR names another directory)" >&2
  exit 1
fi
if [ "${VELMORA_PACKAGE_PREBUILT:-}" != 1 ]; then
  # Configured again, so that an rsvg-convert installed since is found for the PNG icon.
  cmake "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target velmora data icon
fi

version="$("$build/src/velmora" --version | awk '{print $2}')"
arch="$(dpkg --print-architecture)"
maintainer="${VELMORA_MAINTAINER:-}"
if [ -z "$maintainer" ]; then
  name="$(git -C "$root" config user.name || true)"
  email="$(git -C "$root" config user.email || true)"
  if [ -z "$name" ] || [ -z "$email" ]; then
    echo "scripts/package.sh: set VELMORA_MAINTAINER=\"Name <address>\" (or git's user.name" \
         "and user.email)" >&2
    exit 1
  fi
  maintainer="$name <$email>"
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/debian/velmora" # where dpkg-shlibdeps looks for a package's files
umask 022
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
[ -f "$stage/usr/share/icons/hicolor/256x256/apps/velmora.png" ] || {
  echo "scripts/package.sh: no PNG icon was drawn (is rsvg-convert installed?)" >&2; exit 1; }

# Debian's places: a game in /usr/games, manual pages compressed, a stripped program.
mkdir -p "$stage/usr/games"
mv "$stage/usr/bin/velmora" "$stage/usr/games/velmora"
rmdir "$stage/usr/bin"
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$stage/usr/games/velmora"
gzip -9n "$stage/usr/share/man/man6/velmora.6"

doc="$stage/usr/share/doc/velmora"
mkdir -p "$doc"
cp "$root/share/copyright" "$doc/copyright"
{
  echo "velmora ($version) unstable; urgency=medium"
  echo
  echo "  * Built from the Velmora repository by scripts/package.sh."
  echo
  echo " -- $maintainer  $(date -R -u -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"

find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/games/velmora"

# The dependencies, from the libraries the show links (dpkg-shlibdeps reads the package's name
# from a debian/control; this one exists only for it).
mkdir -p "$stage/DEBIAN" # which marks the package's top for dpkg-shlibdeps
printf 'Source: velmora\nMaintainer: %s\n\nPackage: velmora\nArchitecture: any\n' \
  "$maintainer" > "$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O debian/velmora/usr/games/velmora | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "scripts/package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
  > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
cat > "$stage/DEBIAN/control" <<EOF
Package: velmora
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Description: real-time audiovisual show
 Twelve software-rendered scenes (fire, rotozoomers, particles, grid-mapped
 tunnels, a software 3D pipeline, a rope, ray tracing) played in a fixed order
 to a tracker module, then a ray-traced closing part with credits. Everything
 it shows and plays was generated from code.
 .
 It runs fullscreen or in a window, with keys to pause and to move between
 scenes, and can run headless on virtual time to write its frames or record
 itself as a video with its soundtrack.
EOF
chmod 0644 "$stage/DEBIAN/control"

mkdir -p "$out"
deb="$out/velmora_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb ($(du -k "$deb" | cut -f1) KiB)"

#!/usr/bin/env bash
# Installs the build into a temporary prefix, then runs the installed show from an empty
# directory with no --data: it must find its data in the install, and its manual page must be
# there. Then, with the data gone, it must say where it looked and fail.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
empty="$(mktemp -d)"
trap 'rm -rf "$prefix" "$empty"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/velmora share/velmora/velmora.dat share/velmora/velmora.s3m \
         share/velmora/velmora-timeline.txt share/man/man6/velmora.6 \
         share/applications/velmora.desktop share/icons/hicolor/scalable/apps/velmora.svg \
         share/metainfo/org.velmora.Velmora.metainfo.xml; do
    [[ -f "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
done
cd "$empty"
"$prefix/bin/velmora" --headless --quit-after 1 --mute >/dev/null
"$prefix/bin/velmora" --list-scenes | grep -q "until quit"
rm -r "$prefix/share/velmora"
if out="$("$prefix/bin/velmora" --headless --quit-after 1 2>&1)"; then
    echo "ran without its data"; exit 1
fi
grep -q "is not in ., $prefix/share/velmora" <<<"$out" || { echo "said: $out"; exit 1; }
echo "installed show found its data"

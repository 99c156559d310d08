#!/usr/bin/env bash
# Builds the show for a web browser into ./build-web (index.html, velmora.js, velmora.wasm,
# velmora.data, the music player and sw.js, the service worker that keeps them for offline
# use), then with --serve serves it on http://127.0.0.1:PORT/ (PORT from VELMORA_WEB_PORT,
# default 8080) until interrupted.
#
# Needs Emscripten (Debian's package; no Emscripten port is used) and the native build's data
# with its timeline (./build/data, made by scripts/build.sh when missing). The page's npm
# packages come from web/package-lock.json.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
out="${VELMORA_WEB_DIR:-$root/build-web}"
serve=0
for arg in "$@"; do
  case "$arg" in
    --serve) serve=1 ;;
    *) echo "usage: scripts/web.sh [--serve]" >&2; exit 2 ;;
  esac
done

"$root/scripts/bootstrap.sh" --for web
if [ ! -f "$build/data/velmora.dat" ] || [ ! -f "$build/data/velmora.s3m" ] ||
   [ ! -f "$build/data/velmora-timeline.txt" ]; then
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" --target data
  else
    "$root/scripts/build.sh" --for show
  fi
fi

# Installed as the lock file says, nothing else; again only when the lock file changed.
web="$root/web"
if [ ! -f "$web/node_modules/.package-lock.json" ] ||
   ! cmp -s "$web/package-lock.json" "$web/node_modules/.velmora-lock"; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$web/package-lock.json" "$web/node_modules/.velmora-lock"
fi

# Debian's emcc runs its JavaScript optimizer with the machine's node, which finds Debian's
# acorn only here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S "$root" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_WEB_DATA="$build/data" >/dev/null
cmake --build "$out/cmake" --target velmora -j"$(nproc)"

for f in velmora.js velmora.wasm velmora.data; do cp "$out/cmake/src/$f" "$out/$f"; done
cp "$web/index.html" "$web/velmora-page.js" "$out/"
mkdir -p "$out/chiptune3"
cp "$web/node_modules/chiptune3/"{chiptune3.js,chiptune3.worklet.js,libopenmpt.worklet.js,LICENSE} \
   "$out/chiptune3/"
# The service worker keeps these files for offline use, in a cache named after their contents.
files=(index.html velmora-page.js velmora.js velmora.wasm velmora.data chiptune3/chiptune3.js
       chiptune3/chiptune3.worklet.js chiptune3/libopenmpt.worklet.js)
version="$(cd "$out" && cat "${files[@]}" | sha256sum | cut -c1-16)"
list="'./'"
for f in "${files[@]}"; do list="$list, './$f'"; done
sed -e "s|@BUILD@|$version|" -e "s|@FILES@|$list|" "$web/sw.js" > "$out/sw.js"
echo "web build in $out"

if [ "$serve" = 1 ]; then
  exec node "$web/serve.mjs" "$out" "${VELMORA_WEB_PORT:-8080}"
fi

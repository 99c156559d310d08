#!/usr/bin/env bash
# Renders the README's gallery: one frame of every scene and of the closing part, headless at
# 640x480, into docs/gallery/<n>-<name>.png, and writes the grid of them into the README between
# its gallery markers. The moments are the list below (seconds into the part). The pictures
# are made only by this script; a frame has at most 256 colours, so it is kept as an 8-bit
# palette PNG.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
out="$root/docs/gallery"

# part  seconds into it
moments=(
    "GrupName 6"
    "Catedral 30"
    "Sala 20"
    "Spiral 8"
    "Foc 4"
    "TunnelMo 15"
    "Anim1 12"
    "Group 9"
    "Tunnel3D 8"
    "Esfera 42"
    "Lletres 20"
    "Anim2 7"
    "closing 45"
)

cmake --build "$build" -j"$(nproc)" --target velmora data >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
fps=25
n=0
for moment in "${moments[@]}"; do
    read -r part seconds <<<"$moment"
    frames="$work/$part"
    # One frame a second, numbered from 0: frame `seconds` is the moment (the later ones are
    # the fade-out).
    "$build/src/velmora" --headless --mute --resolution 640 --fps "$fps" --data "$build/data" \
        --scene "$part" --quit-after "$seconds.5" --frames "$frames" --frame-step "$fps" >/dev/null
    last="$(printf 'frame%06d.png' "$seconds")"
    name="$(printf '%02d-%s.png' "$n" "$(echo "$part" | tr 'A-Z' 'a-z')")"
    python3 "$root/scripts/png_palette.py" "$frames/$last" "$out/$name"
    n=$((n + 1))
done

# The grid: four pictures a row, each linked to itself.
grid="$work/grid.md"
{
    echo "<!-- gallery: made by scripts/gallery.sh -->"
    echo "<table>"
    col=0
    for file in $(ls "$out" | sort); do
        [[ $col -eq 0 ]] && echo "<tr>"
        label="${file#*-}"
        label="${label%.png}"
        echo "<td align=\"center\"><a href=\"docs/gallery/$file\"><img src=\"docs/gallery/$file\" width=\"200\" alt=\"$label\"></a><br>$label</td>"
        col=$((col + 1))
        if [[ $col -eq 4 ]]; then echo "</tr>"; col=0; fi
    done
    [[ $col -ne 0 ]] && echo "</tr>"
    echo "</table>"
    echo "<!-- end of gallery -->"
} >"$grid"
python3 - "$root/README.md" "$grid" <<'PY'
import sys
readme, grid = sys.argv[1], open(sys.argv[2]).read()
text = open(readme).read()
start = text.index("<!-- gallery: made by scripts/gallery.sh -->")
end = text.index("<!-- end of gallery -->") + len("<!-- end of gallery -->\n")
open(readme, "w").write(text[:start] + grid + text[end:])
PY
du -sh "$out"

#!/usr/bin/env bash
# Random viewers: sequences of Right, Left, Space, Tab and F1 pressed at random show times, each
# made from a seed, played headless (10 presentations a second of virtual time) through --keys.
# Every sequence must end with status 0; the seed of any that does not is printed, and
#   scripts/monkey.sh 1 SEED --show
# prints its command line to run it again.
#
#   scripts/monkey.sh COUNT [FIRST_SEED] [--show]   COUNT sequences from FIRST_SEED (default 1)
#
# Environment: VELMORA_MONKEY_SANITIZE=1 builds the show with AddressSanitizer and Undefined-
# BehaviorSanitizer into build-asan (or VELMORA_ASAN_DIR) and runs that; VELMORA_BIN runs the
# given program instead; VELMORA_BUILD_DIR is the build whose data is used (default build).
# Exit status: 0 when every sequence ended well, 1 when one did not, 2 for a bad command line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/monkey.sh COUNT [FIRST_SEED] [--show]" >&2
    exit 2
fi
count=$1
first=${2:-1}
[[ $first =~ ^[0-9]+$ ]] || { echo "monkey: the first seed is a number" >&2; exit 2; }
show_only=false
[[ ${3:-} == --show ]] && show_only=true

build="${VELMORA_BUILD_DIR:-$root/build}"
data="$build/data"
velmora="${VELMORA_BIN:-$build/src/velmora}"
if [[ ${VELMORA_MONKEY_SANITIZE:-0} == 1 && -z ${VELMORA_BIN:-} ]]; then
    asan="${VELMORA_ASAN_DIR:-$root/build-asan}"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$asan" -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build "$asan" -j"$(nproc)" --target velmora >/dev/null
    velmora="$asan/src/velmora"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
if [[ ! -f $data/velmora.dat ]]; then
    echo "monkey: no data build in $data (build it with scripts/build.sh)" >&2
    exit 2
fi

keys=(Right Right Right Right Left Left Left Space Space Tab F1)

# One sequence from RANDOM seeded with the seed: a start (a scene or the closing part), 4 to 24
# keys at times that grow by 0 to 6 s, and a quit a few seconds after the last.
sequence() {
    RANDOM=$1
    start=$((RANDOM % 13))
    local n=$((4 + RANDOM % 21)) t=0 k
    script=""
    for ((k = 0; k < n; k++)); do
        t=$((t + RANDOM % 6000))
        script+="$((t / 1000)).$(printf %03d $((t % 1000))):${keys[RANDOM % ${#keys[@]}]} "
    done
    quit=$(((t + 1000 + RANDOM % 4000) / 1000))
}

failed=()
for ((seed = first; seed < first + count; seed++)); do
    sequence "$seed"
    scene=$start
    [[ $start -eq 12 ]] && scene=closing
    args=(--headless --mute --resolution 320 --fps 10 --data "$data" --scene "$scene"
          --quit-after "$quit" --keys "$script")
    if $show_only; then
        printf '%q ' "$velmora" "${args[@]}"
        echo
        continue
    fi
    status=0
    log=$("$velmora" "${args[@]}" 2>&1) || status=$?
    if [[ $status -ne 0 ]]; then
        echo "monkey: seed $seed ended with status $status: --scene $scene --keys \"$script\""
        echo "$log" | tail -n 20
        failed+=("$seed")
    fi
done
$show_only && exit 0
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "monkey: ${#failed[@]} of $count sequences failed; seeds: ${failed[*]}"
    exit 1
fi
echo "monkey: $count sequences from seed $first ended with status 0"

#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehavior-
# Sanitizer) into build-fuzz and runs each for SECONDS, then prints executions, coverage and
# crashes per target.
#
#   scripts/fuzz.sh SECONDS [TARGET...]    TARGET is NAME for fuzz/NAME_fuzz.cpp; default: all
#
# Environment: VELMORA_FUZZ_JOBS targets run at once (default 1); VELMORA_BUILD_DIR the normal
# build whose forged data gives seeds (default build; its data is built when missing);
# VELMORA_FUZZ_DIR the fuzz build (default build-fuzz).
# Under build-fuzz: corpus/NAME grows from run to run, seeds/NAME is made anew, logs/NAME.log
# is libFuzzer's output and artifacts/NAME/ holds the input of any crash, hang or
# out-of-memory. Exit status: 0 none found, 1 found, 2 usage, 77 clang or libFuzzer missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Seeds from the forged data: globs under the seed pool, which holds the data directory's
# files, its assets and small.dat (a small archive of a few small assets). A target not listed
# starts from its hand-made files in fuzz/seeds/NAME/ alone (those are always added).
declare -A data_seeds=(
    [gif]="assets/*.gif"
    [font]="assets/font*.gif"
    [topng]="assets/font*.gif"
    [palette]="assets/*.map assets/*.gn"
    [archive]="small.dat"
    [verify]="small.dat"
    [s3m_sync]="velmora.s3m"
    [path]="assets/*.a"
    [credits]="assets/Text.txt"
    [scene3d]="assets/*.3ds"
    [timeline]="velmora-timeline.txt"
)

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
    echo "fuzz: clang is not installed, nothing to do" >&2
    exit 77
fi
if [[ ! -f "$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]]; then
    echo "fuzz: libFuzzer is not installed (libclang-rt-dev), nothing to do" >&2
    exit 77
fi

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for source in "$root"/fuzz/*_fuzz.cpp; do
        name="$(basename "$source" _fuzz.cpp)"
        targets+=("$name")
    done
fi
for name in "${targets[@]}"; do
    if [[ ! -f "$root/fuzz/${name}_fuzz.cpp" ]]; then
        echo "fuzz: no target $name (fuzz/${name}_fuzz.cpp)" >&2
        exit 2
    fi
done

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
jobs="${VELMORA_FUZZ_JOBS:-1}"
cores="$(nproc)"

# The normal build's data, for the seeds.
build="${VELMORA_BUILD_DIR:-$root/build}"
data="$build/data"
if [[ ! -f "$data/velmora.dat" ]]; then
    cmake -S "$root" -B "$build" "${launcher[@]}" >/dev/null
    cmake --build "$build" --target data -j"$cores" >/dev/null
fi

fuzz="${VELMORA_FUZZ_DIR:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
    -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$fuzz" -j"$cores" --target "${targets[@]/%/_fuzz}" >/dev/null

pool="$fuzz/pool"
rm -rf "$pool"
mkdir -p "$pool"
cp -r "$data/." "$pool/"
small=()
for asset in Col1.map Text.txt font4.gif; do
    [[ -f "$data/assets/$asset" ]] && small+=("$data/assets/$asset")
done
if [[ ${#small[@]} -gt 0 ]]; then
    mkdir -p "$fuzz/small"
    cp "${small[@]}" "$fuzz/small/"
    "$build/tools/velmora-pack" pack "$fuzz/small" "$pool/small.dat" >/dev/null
fi

run_target() {
    local name=$1
    local seeds="$fuzz/seeds/$name" corpus="$fuzz/corpus/$name" artifacts="$fuzz/artifacts/$name"
    rm -rf "$seeds"
    mkdir -p "$seeds" "$corpus" "$artifacts" "$fuzz/logs"
    touch "$fuzz/logs/$name.start" # artifacts newer than this are this run's
    if [[ -d "$root/fuzz/seeds/$name" ]]; then cp "$root/fuzz/seeds/$name"/* "$seeds/"; fi
    local pattern
    for pattern in ${data_seeds[$name]:-}; do
        (cd "$pool" && for file in $pattern; do [[ -f $file ]] && cp "$file" "$seeds/"; done) || true
    done
    # Standard output closed: readers that print would only slow the run down.
    "$fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$corpus" "$seeds" \
        >"$fuzz/logs/$name.log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
    run_target "$name" &
    running=$((running + 1))
    if [[ $running -ge $jobs ]]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

found=0
printf '%-12s %12s %8s %8s %8s\n' target executions cov features crashes
for name in "${targets[@]}"; do
    log="$fuzz/logs/$name.log"
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
    crashes="$(find "$fuzz/artifacts/$name" -type f -newer "$fuzz/logs/$name.start" | wc -l)"
    # A run that ended without its final statistics stopped on something.
    if [[ -z $execs ]]; then crashes=$((crashes > 0 ? crashes : 1)); fi
    printf '%-12s %12s %8s %8s %8s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
    if [[ $crashes -gt 0 ]]; then
        found=1
        echo "  see $log and $fuzz/artifacts/$name/" >&2
    fi
done
exit $found

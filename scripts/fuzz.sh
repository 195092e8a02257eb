#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz and runs each of them.
#
#   scripts/fuzz.sh                 every target for FUZZ_SECONDS (default 20) each
#   scripts/fuzz.sh vme xsvf        only these targets
#   FUZZ_SECONDS=3600 FUZZ_KEEP=/path scripts/fuzz.sh vme
#                                   an hour on one target, its grown corpus kept in /path
#
# Seeds come from examples/ and, when it is there, ../shared/realdata/; they are copied
# into a corpus folder made for the run (never into the repository). A crash, a sanitizer
# report, an input that takes more than a second, or a stop that the engine did not obey
# ends the run with the input saved under build-fuzz/findings/ and a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cxx=""
for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null; then
        cxx=$(command -v "$candidate")
        break
    fi
done
if [[ -z "$cxx" ]]; then
    echo "fuzz: clang is not installed (scripts/install-deps.sh installs clang-14); skipped"
    exit 0
fi

seconds=${FUZZ_SECONDS:-20}
# An input that takes longer than this is a finding. One second is the bar; the smoke run
# of scripts/test.sh allows more, because a CI machine shared with other builds can starve
# a process of its CPU for a second without any input being slow.
timeout=${FUZZ_TIMEOUT:-1}
all_targets=(intel_hex pof bitstream raw xsvf vme jrunner)
if [[ -f src/jtag/SvfReader.h && -f fuzz/fuzz_svf.cpp ]]; then
    all_targets+=(svf)
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=("${all_targets[@]}")
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DFENNICK_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DFENNICK_BUILD_TESTS=OFF -DFENNICK_BUILD_BENCH=OFF -DFENNICK_GUI=OFF \
    "${launcher[@]}" >/dev/null
build_targets=()
for t in "${targets[@]}"; do
    build_targets+=("fuzz_$t")
done
cmake --build build-fuzz -j "$(nproc)" --target "${build_targets[@]}"

realdata="$root/../shared/realdata"
if [[ ! -d "$realdata" ]]; then
    echo "fuzz: $realdata is absent; seeding from examples/ only"
    realdata=""
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fennick-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
findings="$root/build-fuzz/findings"
mkdir -p "$findings"

# copy_seeds DIR MAXBYTES FILE...: copies the files that exist, cutting each to MAXBYTES
# (a cut file is a good seed too: the readers must refuse it). Inputs stay at 64 KiB or
# less: every format's structure shows in its first kilobytes, and large inputs cost
# executions, not coverage.
copy_seeds() {
    local dir=$1 max=$2
    shift 2
    mkdir -p "$dir"
    local f
    for f in "$@"; do
        [[ -f "$f" ]] || continue
        head -c "$max" "$f" >"$dir/$(basename "$f")"
    done
}

make_corpus() {
    local t=$1 dir="$work/corpus-$t"
    shopt -s nullglob
    case $t in
    intel_hex)
        copy_seeds "$dir" 65536 examples/*.mcs ${realdata:+"$realdata"/hex/* "$realdata"/mcs/*.mcs} ;;
    pof)
        copy_seeds "$dir" 65536 examples/*.pof ${realdata:+"$realdata"/pof/*} ;;
    bitstream)
        copy_seeds "$dir" 65536 examples/*.bit ${realdata:+"$realdata"/bit/*} ;;
    raw)
        copy_seeds "$dir" 65536 examples/*.rbf examples/*.rpd ${realdata:+"$realdata"/rbf/* "$realdata"/rpd/*} ;;
    xsvf)
        copy_seeds "$dir" 65536 examples/*.xsvf ${realdata:+"$realdata"/xsvf/*} ;;
    vme)
        copy_seeds "$dir" 65536 examples/*.vme ${realdata:+"$realdata"/vme/*} ;;
    svf)
        copy_seeds "$dir" 65536 examples/*.svf ${realdata:+"$realdata"/svf/*.svf} ;;
    jrunner)
        # The description, a NUL byte, then the programming file's first bytes.
        mkdir -p "$dir"
        local cdf
        for cdf in examples/*.cdf ${realdata:+"$realdata"/cdf/*.cdf}; do
            { cat "$cdf"; printf '\0'; head -c 8192 examples/altera_config.rbf; } \
                >"$dir/$(basename "$cdf")"
        done ;;
    esac
    shopt -u nullglob
    echo "$dir"
}

status=0
for t in "${targets[@]}"; do
    corpus=$(make_corpus "$t")
    dict=()
    if [[ -f "fuzz/$t.dict" ]]; then
        dict=(-dict="fuzz/$t.dict")
    fi
    # libFuzzer writes what it finds new into the first folder it is given.
    keep=()
    if [[ -n "${FUZZ_KEEP:-}" ]]; then
        mkdir -p "$FUZZ_KEEP/$t"
        keep=("$FUZZ_KEEP/$t")
    fi
    echo "== fuzz_$t: ${seconds} s, $(ls "$corpus" | wc -l) seeds =="
    log="$work/$t.log"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -timeout="$timeout" \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$findings/$t-" "${keep[@]}" "$corpus" >"$log" 2>&1; then
        status=1
        echo "fuzz_$t FOUND SOMETHING (input saved under $findings):"
        tail -n 40 "$log"
    fi
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" | sed "s/^/  /" || true
done
exit $status

#!/usr/bin/env bash
# Wall time of one fennick-cli job on 1, 4 and 8 simulated adapters at once (fennick-sim
# --count 8, every reply 1 ms late, as over a USB link): a 256 KiB SPI-flash image and the
# JTAG configuration example. A gang should cost little more than one adapter; the target
# is 8 adapters in at most 1.25 x the time of one.
#
#   bench/gang_wall_time.sh [BUILD_DIR] [RUNS]      (defaults: build, 3; best of RUNS)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-3}
cli=$build/src/fennick-cli
sim=$build/src/fennick-sim
for program in "$cli" "$sim"; do
    [[ -x $program ]] || { echo "build $program first (cmake --build $build)" >&2; exit 2; }
done

work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# 256 KiB of random bytes as Intel HEX, 16 bytes a record, an address record every 64 KiB.
head -c 262144 /dev/urandom >"$work/image.bin"
od -An -v -tx1 -w16 "$work/image.bin" | awk '
    BEGIN { for (i = 0; i < 256; i++) value[sprintf("%02x", i)] = i }
    {
        if (address % 65536 == 0) {
            upper = address / 65536
            printf ":02000004%04X%02X\n", upper, (256 - (6 + upper) % 256) % 256
        }
        low = address % 65536
        sum = NF + int(low / 256) + low % 256
        line = sprintf(":%02X%04X00", NF, low)
        for (i = 1; i <= NF; i++) { line = line toupper($i); sum += value[$i] }
        printf "%s%02X\n", line, (256 - sum % 256) % 256
        address += NF
    }
    END { print ":00000001FF" }' >"$work/image.mcs"

"$sim" --count 8 --latency-us 1000 --erase-scale 0.01 >"$work/ports" &
sim_pid=$!
for _ in $(seq 100); do
    [[ $(wc -l <"$work/ports") -ge 8 ]] && break
    sleep 0.05
done
mapfile -t ports <"$work/ports"
[[ ${#ports[@]} -eq 8 ]] || { echo "fennick-sim did not start" >&2; exit 1; }

# Best wall time in seconds of RUNS runs of the job on the first N adapters.
best_time() {
    local count=$1; shift
    local args=() best=
    for port in "${ports[@]:0:count}"; do args+=(--port "$port"); done
    for _ in $(seq "$runs"); do
        local start end took
        start=$(date +%s.%N)
        "$cli" "${args[@]}" "$@" >/dev/null 2>"$work/log" ||
            { echo "the job failed on $count adapters:" >&2; tail -20 "$work/log" >&2; exit 1; }
        end=$(date +%s.%N)
        took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        if [[ -z $best ]] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$took
        fi
    done
    echo "$best"
}

status=0
for job in "spi 256 KiB:--method spi --rom M25P20 $work/image.mcs" \
           "jtag configuration:--method jrunner examples/altera_jtag.cdf"; do
    name=${job%%:*}
    read -r -a args <<<"${job#*:}"
    one=$(best_time 1 "${args[@]}")
    four=$(best_time 4 "${args[@]}")
    eight=$(best_time 8 "${args[@]}")
    ratio=$(awk -v a="$eight" -v b="$one" 'BEGIN { printf "%.2f", a / b }')
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.25 ? "met" : "MISSED") }')
    [[ $verdict == met ]] || status=1
    printf '%-20s 1: %7.2f s   4: %7.2f s   8: %7.2f s   8/1 = %s (target <= 1.25: %s)\n' \
        "$name" "$one" "$four" "$eight" "$ratio" "$verdict"
done
exit $status

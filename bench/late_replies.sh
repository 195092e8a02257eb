#!/usr/bin/env bash
# How quickly a job gives an adapter up whose replies stop coming, and what late replies
# cost: fennick-cli against fennick-sim with every reply held back (--late-every 1).
#   1. replies 10 s late, --reply-timeout 2 and 5: the job must fail within the limit + 1 s
#      (the port's opening and closing included);
#   2. the JTAG configuration example with every 100th reply 500 ms late, against a
#      healthy run: the extra time should be about the sum of the delays.
# Exits 1 when a job misses its bound.
#
#   bench/late_replies.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
cli=$build/src/fennick-cli
sim=$build/src/fennick-sim
for program in "$cli" "$sim"; do
    [[ -x $program ]] || { echo "build $program first (cmake --build $build)" >&2; exit 2; }
done

work=$(mktemp -d)
sim_pid=
stop_sim() {
    if [[ -n $sim_pid ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=
    fi
}
cleanup() {
    stop_sim
    rm -rf "$work"
}
trap cleanup EXIT

start_sim() {
    : >"$work/port"
    "$sim" "$@" >"$work/port" &
    sim_pid=$!
    for _ in $(seq 100); do
        [[ -s $work/port ]] && break
        sleep 0.05
    done
    port=$(head -n 1 "$work/port")
    [[ -n $port ]] || { echo "fennick-sim did not start" >&2; exit 1; }
}

# Runs "$@": the seconds it took (3 decimals) in $took, its exit status in $status.
timed() {
    local start end
    start=$(date +%s.%N)
    set +e
    "$@" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    end=$(date +%s.%N)
    took=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
}

failed=0
echo "A silent adapter (every reply 10 s late): time to give it up"
for limit in 2 5; do
    start_sim --late-every 1 --late-ms 10000
    timed "$cli" --port "$port" --reply-timeout "$limit" --method jrunner \
        examples/altera_jtag.cdf
    stop_sim
    bound=$((limit + 1))
    verdict=$(grep -E '^(OK|FAILED|STOPPED)' "$work/err" | tail -n 1 || true)
    ok=$(awk -v t="$took" -v b="$bound" 'BEGIN { print (t <= b) ? "ok" : "MISSED" }')
    printf '  --reply-timeout %s: %s s (bound %s s, %s), exit %s, %s\n' \
        "$limit" "$took" "$bound" "$ok" "$status" "$verdict"
    [[ $ok == ok && $status -eq 1 ]] || failed=1
done

echo "The JTAG configuration example, every 100th reply 500 ms late"
start_sim
timed "$cli" --port "$port" --method jrunner examples/altera_jtag.cdf
healthy=$took
stop_sim
start_sim --late-every 100 --late-ms 500
timed "$cli" --port "$port" --method jrunner examples/altera_jtag.cdf
late=$took
stop_sim
printf '  healthy %s s, with late replies %s s (exit %s): %s\n' "$healthy" "$late" "$status" \
    "$(grep -o '[0-9]* repl[a-z]* came late.*' "$work/err" || echo 'no late reply reported')"
[[ $status -eq 0 ]] || failed=1
exit "$failed"

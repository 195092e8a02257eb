#!/usr/bin/env bash
# Stress run for "a busy computer is not a dead adapter": while CPU burners keep every
# core busy, run the gang of eight JTAG configurations (fennick-sim --count 8, 1 ms reply
# latency) and an XSVF LONG BUFFER job, RUNS times, in each build given (the normal one and
# the ThreadSanitizer one by default). Any failed run is a spurious failure: the adapters
# are healthy, only slow. Prints every failure, the slowest reply seen (from the jobs'
# "N replies came late, the slowest after M ms" lines) and exits 1 if a run failed.
# Not a test: it takes minutes and loads the machine on purpose.
#
#   scripts/stress-late-replies.sh [RUNS] [BUILD_DIR...]   (defaults: 20, build build-tsan)
set -uo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
shift || true
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=(build build-tsan)

work=$(mktemp -d)
burners=()
sim_pid=
stop_sim() {
    if [[ -n $sim_pid ]]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
        sim_pid=
    fi
}
cleanup() {
    stop_sim
    for pid in "${burners[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${burners[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# One busy loop per core (and one more), each a process of its own.
for _ in $(seq $(($(nproc) + 1))); do
    ( while :; do :; done ) &
    burners+=($!)
done
echo "CPU burners: ${#burners[@]} (pids ${burners[*]})"

start_sim() {
    local count=$1
    shift
    : >"$work/ports"
    "$sim" --count "$count" --latency-us 1000 "$@" >"$work/ports" 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 400); do
        [[ $(wc -l <"$work/ports") -ge $count ]] && break
        sleep 0.05
    done
    mapfile -t ports <"$work/ports"
    [[ ${#ports[@]} -eq $count ]]
}

slowest=0
failures=0
total=0
note_slowest() {
    local ms
    while read -r ms; do
        ((ms > slowest)) && slowest=$ms
    done < <(grep -o 'the slowest after [0-9]* ms\|came late, after [0-9]* ms' "$1" |
        grep -o '[0-9]*')
}

# Ends one job of the run: stops its simulators, counts it, notes its slowest reply and,
# when it failed, says so with the lines that tell why.
tally() {
    local what=$1 status=$2
    stop_sim
    total=$((total + 1))
    note_slowest "$work/err"
    if [[ $status -ne 0 ]]; then
        build_failures=$((build_failures + 1))
        echo "$build run $run: $what FAILED (exit $status)"
        grep -E 'FAILED|stopped answering|timeout' "$work/err" "$work/out" | head -n 12
    fi
}

for build in "${builds[@]}"; do
    cli=$build/src/fennick-cli
    sim=$build/src/fennick-sim
    if [[ ! -x $cli || ! -x $sim ]]; then
        echo "$build: no fennick-cli/fennick-sim built there, skipped"
        continue
    fi
    build_failures=0
    started=$SECONDS
    for run in $(seq "$runs"); do
        # The gang: eight adapters, the JTAG configuration example on each.
        if start_sim 8; then
            args=()
            for port in "${ports[@]}"; do args+=(--port "$port"); done
            timeout 600 "$cli" "${args[@]}" --method jrunner examples/altera_jtag.cdf \
                >"$work/out" 2>"$work/err"
            status=$?
        else
            echo "$build run $run: fennick-sim did not start" >"$work/err"
            status=99
        fi
        tally "gang" "$status"
        # XSVF LONG BUFFER on one adapter.
        if start_sim 1; then
            timeout 600 "$cli" --port "${ports[0]}" --method xsvf --mode long \
                examples/xilinx_jtag.xsvf >"$work/out" 2>"$work/err"
            status=$?
        else
            status=99
        fi
        tally "XSVF long buffer" "$status"
    done
    failures=$((failures + build_failures))
    echo "$build: $runs runs (gang of 8 + XSVF long), $build_failures failed, $((SECONDS - started)) s"
done

if ((slowest > 0)); then
    echo "slowest reply seen: $slowest ms (the dead-adapter limit is 2000 ms)"
else
    echo "slowest reply seen: none came late (every reply within the read time-out)"
fi
echo "jobs: $total, spurious failures: $failures"
((failures == 0))

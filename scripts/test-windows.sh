#!/usr/bin/env bash
# The Windows build, tested under wine on this Linux machine:
#   1. cross-build fennick-cli.exe and the Windows test programs (mingw-w64);
#   2. the platform-independent unit tests, under wine;
#   3. the Win32 serial port against a Linux pseudo-terminal mapped to a COM port;
#   4. the end-to-end table: fennick-cli.exe under wine against the Linux fennick-sim, for
#      every method and mode, and the failures (a vanishing or silent adapter, Ctrl-C);
#   5. the zip and the installer, built and checked (installed silently under wine);
#   6. the window (fennick.exe, with a static wxMSW) and a screenshot of it under Xvfb:
#      only when the wxMSW cache is there (scripts/build-wxmsw.sh --check) or
#      FENNICK_WINDOWS_GUI=1 asks for it (the first wxMSW build takes 20-30 minutes).
#
#   scripts/test-windows.sh [LINUX_BUILD_DIR [STAGE...]]
# LINUX_BUILD_DIR (default build) must hold fennick-sim and fennick_pty_peer. STAGEs (by
# default all of them): build unit serial e2e packages window.
# The Windows build goes to build-win (FENNICK_WIN_BUILD), the window's to build-win-gui.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=$(cd "${1:-build}" && pwd)
shift || true
wanted=" ${*:-build unit serial e2e packages window} "
want() {
    [[ $wanted == *" $1 "* ]]
}
win_build=$root/${FENNICK_WIN_BUILD:-build-win}
gui_build=$root/${FENNICK_WIN_GUI_BUILD:-build-win-gui}
jobs=$(nproc)
# wine processes mostly wait on the adapter; a few at a time keep two cores busy.
parallel=${FENNICK_WINE_JOBS:-3}

sim=$linux_build/src/fennick-sim
peer=$linux_build/tests/fennick_pty_peer
for program in "$sim" "$peer"; do
    if [[ ! -x $program ]]; then
        echo "test-windows: $program is missing (build the Linux tree first)" >&2
        exit 1
    fi
done
for tool in x86_64-w64-mingw32-g++-posix wine wineserver makensis; do
    if ! command -v "$tool" >/dev/null; then
        echo "test-windows: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

stage_start=0
stage() {
    stage_start=$SECONDS
    echo "-- $* --"
}
stage_done() {
    echo "   ($((SECONDS - stage_start)) s)"
}

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# --- 1. The cross build ----------------------------------------------------------------
if want build; then
stage "cross build: fennick-cli.exe and the test programs"
cmake -S . -B "$win_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DFENNICK_GUI=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$win_build" -j "$jobs" --target fennick-cli fennick_tests_portable fennick_tests_win32
stage_done
fi
cli=$win_build/src/fennick-cli.exe

# --- wine: a prefix of our own, one persistent server, everything ended on exit --------
export WINEPREFIX=$win_build/wine
export WINEDEBUG=-all
# No Mono or Gecko installer prompts in the new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# wine reads the command line in the locale's encoding: UTF-8 names pass as they are.
export LC_ALL=C.UTF-8
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fennick-wine.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # Ends every wine process of this prefix and the server itself.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

stage "wine prefix"
mkdir -p "$WINEPREFIX"
# One server for the whole stage, started first and kept running (-p), in the foreground
# of a background job (-f): a server that daemonizes leads a session of its own, takes the
# first pseudo-terminal it opens as its controlling terminal and, when the simulator closes
# that terminal, gets SIGHUP and prints thousands of lines.
wineserver -f -p &
pids+=($!)
# The prefix is made once per build folder (a few seconds); later runs find it ready.
wineboot -i >/dev/null 2>&1 || true
stage_done

# The Windows path of a Linux path (wine's drive Z: is /).
winpath() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# --- 2. Unit tests ---------------------------------------------------------------------
if want unit; then
stage "unit tests under wine (two shards at once)"
shard_pids=()
for shard in 0 1; do
    GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$shard WINEPATH= \
        wine "$win_build/tests/fennick_tests_portable.exe" --gtest_brief=1 \
        >"$scratch/unit$shard.log" 2>&1 &
    shard_pids+=($!)
done
for shard in 0 1; do
    if wait "${shard_pids[$shard]}"; then
        grep -E '^\[  PASSED  \]|^\[  SKIPPED \] [0-9]' "$scratch/unit$shard.log" | sed "s/^/   shard $shard: /"
    else
        cat "$scratch/unit$shard.log"
        fail "unit tests, shard $shard"
    fi
done
stage_done
fi

# --- 3. The Win32 serial port on a real line -------------------------------------------
if want serial; then
stage "Win32 serial port against a pseudo-terminal (COM40)"
link=$WINEPREFIX/dosdevices/com40
coproc PEER { exec "$peer" "$link"; }
pids+=("$PEER_PID")
read -r -t 10 ready _ <&"${PEER[0]}" || true
if [[ ${ready:-} != ready ]]; then
    fail "the pty peer did not start"
elif FENNICK_TEST_COM_PORT=COM40 wine "$win_build/tests/fennick_tests_win32.exe" --gtest_brief=1 \
    >"$scratch/win32.log" 2>&1; then
    grep -E '^\[  PASSED  \]|^\[  SKIPPED \]' "$scratch/win32.log" | sed 's/^/   /'
else
    cat "$scratch/win32.log"
    fail "Win32 serial port tests"
fi
kill "$PEER_PID" 2>/dev/null || true
stage_done
fi

# --- 4. The end-to-end table -----------------------------------------------------------
# One case: fennick-cli.exe under wine on COM<n>, a fennick-sim of its own behind it.
#   e2e_case N WHAT SIM_OPTIONS CLI_ARGS EXPECT
# EXPECT: "ok"         exit 0, "Result: 0"
#         "ok:FILE"    the same, and the flash dump holds FILE from address 0
#         "fail:TEXT"  a non-zero exit and TEXT in the output
#         "gone"       exit 1, a FAILED line naming the adapter, no success text
#         "stop"       stopped by Ctrl-C after a second: exit 130 and a STOPPED line
e2e_case() {
    local n=$1 what=$2 sim_options=$3 cli_args=$4 expect=$5
    local com=$((50 + n))
    local dir=$scratch/e2e$n
    mkdir -p "$dir"
    local link=$WINEPREFIX/dosdevices/com$com
    rm -f "$link"
    # shellcheck disable=SC2086
    "$sim" --link "$link" --erase-scale 0.01 --flash-dump "$dir/flash.bin" $sim_options \
        >"$dir/sim.log" 2>&1 &
    local sim_pid=$!
    local waited=0
    while [[ ! -e $link ]] && ((waited < 100)); do
        sleep 0.1
        waited=$((waited + 1))
    done
    local status=0
    if [[ $expect == stop ]]; then
        # shellcheck disable=SC2086
        timeout 120 wine "$cli" --port "COM$com" $cli_args >"$dir/out" 2>"$dir/err" &
        local cli_pid=$!
        sleep 3
        # wine turns the signal into the console's Ctrl-C event.
        pkill -INT -P "$cli_pid" 2>/dev/null || true
        wait "$cli_pid" || status=$?
    else
        # shellcheck disable=SC2086
        timeout 120 wine "$cli" --port "COM$com" $cli_args >"$dir/out" 2>"$dir/err" || status=$?
    fi
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$link"
    # Windows ends lines with CR LF.
    tr -d '\r' <"$dir/out" >"$dir/out.txt"
    tr -d '\r' <"$dir/err" >"$dir/err.txt"
    local all
    all=$(cat "$dir/out.txt" "$dir/err.txt")
    local problem=""
    case $expect in
        ok | ok:*)
            ((status == 0)) || problem="exit $status"
            grep -q '^Result: 0$' "$dir/err.txt" || problem="$problem; no 'Result: 0'"
            if [[ $expect == ok:* ]]; then
                local data=${expect#ok:}
                local size
                size=$(stat -c %s "$data")
                if ! cmp -s -n "$size" "$data" "$dir/flash.bin"; then
                    problem="$problem; the flash does not hold $(basename "$data")"
                elif [[ $(od -An -tx1 -j "$size" -N1 "$dir/flash.bin" | tr -d ' ') != ff ]]; then
                    problem="$problem; the flash is not erased after the data"
                fi
            fi
            ;;
        fail:*)
            ((status != 0)) || problem="exit 0"
            grep -qF -- "${expect#fail:}" <<<"$all" || problem="$problem; no '${expect#fail:}'"
            ;;
        gone)
            ((status == 1)) || problem="exit $status"
            grep -q '^FAILED: .*adapter' "$dir/err.txt" || problem="$problem; no FAILED line naming the adapter"
            if grep -qE '^OK: |successful\.\.\.|PASS!' <<<"$all"; then
                problem="$problem; success text"
            fi
            ;;
        stop)
            ((status == 130)) || problem="exit $status"
            grep -q '^STOPPED' "$dir/err.txt" || problem="$problem; no STOPPED line"
            ;;
    esac
    if [[ -n $problem ]]; then
        {
            echo "FAILED: $what: ${problem#; }"
            echo "   fennick-cli.exe --port COM$com $cli_args"
            sed 's/^/   | /' "$dir/out.txt" "$dir/err.txt" | tail -n 25
        } >"$dir/result"
    else
        echo "ok: $what" >"$dir/result"
    fi
}

examples=$root/examples
ex() {
    winpath "$examples/$1"
}
japanese_dir=$scratch/$'\xe8\xa8\xad\xe8\xa8\x88'
mkdir -p "$japanese_dir"
japanese=$japanese_dir/$'\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xa8\xad\xe8\xa8\x88.mcs'
cp "$examples/xilinx_spi_flash.mcs" "$japanese"
# The SPI example's data as the flash must hold it (the .rpd holds the EPCS examples').
srec_cat "$examples/xilinx_spi_flash.mcs" -intel -o "$scratch/spi.bin" -binary 2>/dev/null ||
    objcopy -I ihex -O binary "$examples/xilinx_spi_flash.mcs" "$scratch/spi.bin"

cases=(
    # Every method and mode, programming the default board.
    "XSVF, short buffer||--method xsvf --mode short $(ex xilinx_jtag.xsvf)|ok"
    "XSVF, long buffer||--method xsvf --mode long $(ex xilinx_jtag.xsvf)|ok"
    "SPI flash|--spi-flash M25P05|--method spi --rom M25P05 $(ex xilinx_spi_flash.mcs)|ok:$scratch/spi.bin"
    "SPI flash erase|--spi-flash M25P05|--method spi --rom M25P05 --erase|ok"
    "slave serial||--method slave-serial $(ex xilinx_slave_serial.bit)|ok"
    "JTAG configuration||--method jrunner $(ex altera_jtag.cdf)|ok"
    "EPCS from .rpd||--method srunner --rom EPCS1 $(ex altera_epcs.rpd)|ok:$examples/altera_epcs.rpd"
    "EPCS from .pof||--method srunner --rom EPCS4 $(ex altera_epcs.pof)|ok:$examples/altera_epcs.rpd"
    "passive serial||--method microblaster $(ex altera_config.rbf)|ok"
    "VME||--method vme $(ex lattice_jtag.vme)|ok"
    "SVF, short buffer||--method svf --mode short $(ex jtag_example.svf)|ok"
    "SVF, long buffer||--method svf --mode long $(ex jtag_example.svf)|ok"
    "SPI flash from a file named in Japanese|--spi-flash M25P05|--method spi --rom M25P05 $(winpath "$japanese")|ok:$scratch/spi.bin"
    # What a user can meet.
    "wrong IDCODE (XSVF)|--chain xilinx:idcode=0x0A00F093,lattice,EP2C35F672|--method xsvf --mode short $(ex xilinx_jtag.xsvf)|fail:ERROR:2"
    "wrong IDCODE (JTAG configuration)|--chain xilinx,lattice,EP2C35F672:idcode=0x020B30DD|--method jrunner $(ex altera_jtag.cdf)|fail:Error: Expected 0x20B40DD but detected 0x20B30DD!"
    "wrong IDCODE (VME)|--chain xilinx,lattice:idcode=0x0A00F043,EP2C35F672|--method vme $(ex lattice_jtag.vme)|fail:FAIL"
    "wrong IDCODE (SVF, long buffer)|--chain xilinx,lattice:idcode=0x0A00F043,EP2C35F672|--method svf --mode long $(ex jtag_example.svf)|fail:line 15: TDO mismatch in SDR 32"
    "CONF_DONE never rises|--chain xilinx,lattice,EP2C35F672:noconf|--method jrunner $(ex altera_jtag.cdf)|fail:Warning: Configuration of device #3 NOT successful!"
    "failure status|--fail 42|--method microblaster $(ex altera_config.rbf)|fail:Result: 42"
    "no such port||--method vme $(ex lattice_jtag.vme) --port COM239|fail:no such device"
    # An adapter unplugged a few messages into the job, for every method; one that never
    # answers, for the bit-bang methods.
    "XSVF long buffer, adapter vanishes|--vanish-after 3|--method xsvf --mode long $(ex xilinx_jtag.xsvf)|gone"
    "XSVF long buffer, silent adapter|--silent|--method xsvf --mode long $(ex xilinx_jtag.xsvf)|gone"
    "XSVF short buffer, adapter vanishes|--vanish-after 3|--method xsvf --mode short $(ex xilinx_jtag.xsvf)|gone"
    "JTAG configuration, adapter vanishes|--vanish-after 3|--method jrunner $(ex altera_jtag.cdf)|gone"
    "JTAG configuration, silent adapter|--silent|--method jrunner $(ex altera_jtag.cdf)|gone"
    "VME, adapter vanishes|--vanish-after 3|--method vme $(ex lattice_jtag.vme)|gone"
    "VME, silent adapter|--silent|--method vme $(ex lattice_jtag.vme)|gone"
    "SVF long buffer, adapter vanishes|--vanish-after 3|--method svf --mode long $(ex jtag_example.svf)|gone"
    "SVF long buffer, silent adapter|--silent|--method svf --mode long $(ex jtag_example.svf)|gone"
    "SVF short buffer, adapter vanishes|--vanish-after 3|--method svf --mode short $(ex jtag_example.svf)|gone"
    "SPI flash, adapter vanishes|--vanish-after 3|--method spi --rom M25P05 $(ex xilinx_spi_flash.mcs)|gone"
    "slave serial, adapter vanishes|--vanish-after 3|--method slave-serial $(ex xilinx_slave_serial.bit)|gone"
    "EPCS, adapter vanishes|--vanish-after 3|--method srunner --rom EPCS1 $(ex altera_epcs.rpd)|gone"
    "passive serial, adapter vanishes|--vanish-after 3|--method microblaster $(ex altera_config.rbf)|gone"
    # Ctrl-C in the middle of a slow job.
    "Ctrl-C stops the job|--latency-us 20000|--method spi --rom M25P05 $(ex xilinx_spi_flash.mcs)|stop"
)

if want e2e; then
stage "end-to-end table: fennick-cli.exe under wine against fennick-sim (${#cases[@]} cases, $parallel at once)"
n=0
case_pids=()
for entry in "${cases[@]}"; do
    IFS='|' read -r what sim_options cli_args expect <<<"$entry"
    # FENNICK_E2E_FILTER (a grep pattern) runs only the cases whose names match.
    if [[ -n ${FENNICK_E2E_FILTER:-} ]] && ! grep -q -- "$FENNICK_E2E_FILTER" <<<"$what"; then
        continue
    fi
    # At most $parallel cases at once (the server is a job of this shell too, hence +1).
    while (($(jobs -rp | wc -l) >= parallel + 1)); do
        wait -n || true
    done
    e2e_case "$n" "$what" "$sim_options" "$cli_args" "$expect" &
    case_pids+=($!)
    n=$((n + 1))
done
for pid in "${case_pids[@]}"; do
    wait "$pid" || true
done
passed=0
for ((i = 0; i < n; i++)); do
    result=$(cat "$scratch/e2e$i/result" 2>/dev/null || echo "FAILED: case $i gave no result")
    if [[ $result == ok:* ]]; then
        passed=$((passed + 1))
    else
        echo "$result"
        failures=$((failures + 1))
    fi
done
echo "   $passed of $n cases passed"
stage_done
fi

# --- 5. The zip and the installer ------------------------------------------------------
if want packages; then
stage "packages: zip and NSIS installer"
if ! scripts/check-windows-package.sh "$win_build"; then
    fail "Windows packages"
fi
stage_done
fi

# --- 6. The window ---------------------------------------------------------------------
if ! want window; then
    :
elif [[ ${FENNICK_WINDOWS_GUI:-} == 1 ]] || scripts/build-wxmsw.sh --check >/dev/null 2>&1; then
    stage "the window: wxMSW, fennick.exe and a screenshot under wine + Xvfb"
    if ! scripts/windows-window.sh "$gui_build"; then
        fail "the window's Windows build"
    fi
    stage_done
else
    echo "-- the window's Windows build: skipped (no wxMSW cache; FENNICK_WINDOWS_GUI=1 builds it) --"
fi

if ((failures > 0)); then
    echo "Windows: $failures failed"
    exit 1
fi
echo "Windows: all passed"

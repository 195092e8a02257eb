#!/usr/bin/env bash
# Builds Fennick and runs every test twice: once in a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer; then the gang tests once more under
# ThreadSanitizer; then the Windows build under wine (scripts/test-windows.sh). Installs
# what is missing first. Each stage prints its time, and the end a summary of them.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_times=()
stage_started=$SECONDS
stage_name=""
# Ends the stage that runs (recording its time) and starts the next one.
stage() {
    if [[ -n $stage_name ]]; then
        stage_names+=("$stage_name")
        stage_times+=($((SECONDS - stage_started)))
        echo "   ($stage_name: $((SECONDS - stage_started)) s)"
    fi
    stage_name=$1
    stage_started=$SECONDS
    [[ -n $stage_name ]] && echo "== $stage_name =="
    return 0
}
summary() {
    echo "== stage times =="
    local i
    for i in "${!stage_names[@]}"; do
        printf '  %-72s %5d s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    done
    printf '  %-72s %5d s\n' "all" "$SECONDS"
}

stage "installing what is missing"
scripts/install-deps.sh

jobs=$(nproc)

stage "source formatting (clang-format)"
scripts/check-format.sh

run_ctest() {
    local dir=$1
    # The window's tests need a display; give them a virtual one when there is none.
    if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
        # -noreset: the server must not reset between two test programs, or a program
        # that connects during the reset finds no display.
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

# Every build here treats a warning as an error; a packager's build (scripts/run.sh, or
# cmake without the option) does not.
werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

stage "normal build (Release, as a distribution builds it)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$werror" >/dev/null
cmake --build build -j "$jobs"
run_ctest build

stage "Debian package"
scripts/check-package.sh build

stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFENNICK_SANITIZE=ON "$werror" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest build-asan

stage "ThreadSanitizer build: the gang tests (several adapters on threads at once)"
# Only the programs the gang tests need: the core, the CLI, the simulator and three test
# programs; the window is left out.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENNICK_TSAN=ON "$werror" \
    -DFENNICK_GUI=OFF -DFENNICK_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target fennick-cli fennick-sim fennick_tests_jobs \
    fennick_tests_cli fennick_tests_e2e
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R 'Gang|PortLogSink'

stage "fuzz targets: a short run of each (clang's libFuzzer, ASan + UBSan)"
FUZZ_SECONDS=${FUZZ_SECONDS:-20} FUZZ_TIMEOUT=${FUZZ_TIMEOUT:-5} scripts/fuzz.sh

# The command line, its unit tests and its end-to-end table under wine, the zip and the
# installer; the window's Windows build too when the wxMSW cache is there or
# FENNICK_WINDOWS_GUI=1 asks for it (see README, "Windows").
stage "Windows build under wine"
scripts/test-windows.sh build

stage ""
summary

#!/usr/bin/env bash
# Builds Fennick and runs every test twice: once in a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer; then the gang tests once more under
# ThreadSanitizer. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

echo "== source formatting (clang-format) =="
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

echo "== normal build (Release, as a distribution builds it) =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$werror" >/dev/null
cmake --build build -j "$jobs"
run_ctest build

echo "== Debian package =="
scripts/check-package.sh build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFENNICK_SANITIZE=ON "$werror" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest build-asan

echo "== ThreadSanitizer build: the gang tests (several adapters on threads at once) =="
# Only the programs the gang tests need: the core, the CLI, the simulator and three test
# programs; the window is left out.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENNICK_TSAN=ON "$werror" \
    -DFENNICK_GUI=OFF -DFENNICK_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target fennick-cli fennick-sim fennick_tests_jobs \
    fennick_tests_cli fennick_tests_e2e
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R 'Gang|PortLogSink'

echo "== fuzz targets: a short run of each (clang's libFuzzer, ASan + UBSan) =="
FUZZ_SECONDS=${FUZZ_SECONDS:-20} FUZZ_TIMEOUT=${FUZZ_TIMEOUT:-5} scripts/fuzz.sh

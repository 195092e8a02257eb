#!/usr/bin/env bash
# Builds Fennick and starts it: the window when it was built and a display is there,
# otherwise the command-line front end (its help, or the arguments given here). Only the
# program that starts is built; the tests and benchmarks are scripts/test.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The window exists only when wxWidgets was found at configure time.
if [[ $# -eq 0 && -n "${DISPLAY:-}" && -d build/src/CMakeFiles/fennick.dir ]]; then
    cmake --build build -j "$(nproc)" --target fennick
    exec build/src/fennick
fi
cmake --build build -j "$(nproc)" --target fennick-cli
if [[ $# -eq 0 ]]; then
    exec build/src/fennick-cli --help
fi
exec build/src/fennick-cli "$@"

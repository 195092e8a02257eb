#!/usr/bin/env bash
# Builds Fennick and starts it: the window when it was built and a display is there,
# otherwise the command-line front end (its help, or the arguments given here).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [[ $# -eq 0 && -x build/src/fennick && -n "${DISPLAY:-}" ]]; then
    exec build/src/fennick
fi
if [[ -x build/src/fennick-cli ]]; then
    if [[ $# -eq 0 ]]; then
        exec build/src/fennick-cli --help
    fi
    exec build/src/fennick-cli "$@"
fi
echo "Nothing to run yet: neither the window nor the command-line front end was built." >&2
exit 1

#!/usr/bin/env bash
# Takes a screenshot of the window on the port page and on each vendor page, for a person
# to look at (labels readable, Japanese rendered, nothing clipped). The pictures are not
# kept in the repository.
#   tests/gui/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [[ ! -x "$build/tests/fennick_tests_gui" ]]; then
    echo "Build first: $build/tests/fennick_tests_gui is missing." >&2
    exit 1
fi
# The pictures are found next to the program or in the current directory.
cd assets
FENNICK_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "../$build/tests/fennick_tests_gui" --gtest_filter='ScreenshotTest.*' 2>/dev/null | grep -E '^\[ +(OK|FAILED|SKIPPED) +\]'
ls "$out"/*.png

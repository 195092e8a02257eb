#!/usr/bin/env bash
# The window for Windows: builds the static wxMSW once (scripts/build-wxmsw.sh, cached
# outside the clone), then fennick.exe and fennick-cli.exe against it, starts fennick.exe
# under wine on a virtual display and writes a screenshot of it to
# BUILD_DIR/fennick-window.png for a person to look at.
#   scripts/windows-window.sh [BUILD_DIR]      (default build-win-gui)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win-gui}
[[ $build == /* ]] || build=$root/$build
build=$(mkdir -p "$build" && cd "$build" && pwd)

prefix=$(scripts/build-wxmsw.sh | tail -n1)
echo "   wxMSW: $prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DFENNICK_GUI=ON -DFENNICK_BUILD_TESTS=OFF \
    -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config" -DFENNICK_WINDOWS_ROOTS="$prefix" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fennick fennick-cli

export WINEPREFIX=${WINEPREFIX:-$build/wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"
shot=$build/fennick-window.png
rm -f "$shot"

# Inside the virtual display: start the window, wait (bounded) until it is mapped, take the
# picture, end the program.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    wineserver -p
    wine "$1" >/dev/null 2>&1 &
    for _ in $(seq 120); do
        if xwininfo -root -tree 2>/dev/null | grep -q "\"Fennick"; then
            break
        fi
        sleep 0.5
    done
    sleep 2  # let it paint
    import -window root "$2"
    wineserver -k
    wineserver -w
' _ "$build/src/fennick.exe" "$shot"

if [[ ! -s $shot ]]; then
    echo "windows-window: no screenshot was written" >&2
    exit 1
fi
echo "   screenshot: $shot"

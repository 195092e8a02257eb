#!/usr/bin/env bash
# Builds the Windows zip and installer of a Windows build folder and checks them: the zip
# holds the programs, README, LICENSE and the examples; the installer installs silently
# under wine, the installed fennick-cli.exe answers --version, and the uninstaller removes
# the installation again.
#   scripts/check-windows-package.sh BUILD_DIR
# Uses the WINEPREFIX of the caller, or one inside BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: check-windows-package.sh BUILD_DIR}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
gui=$(sed -n 's/^FENNICK_WITH_GUI:INTERNAL=//p' "$build/CMakeCache.txt")
export WINEPREFIX=${WINEPREFIX:-$build/wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

(cd "$build" && cpack -G "ZIP;NSIS" >cpack.log 2>&1) || {
    tail -n 30 "$build/cpack.log" >&2
    exit 1
}
zip=$build/fennick-$version-win64.zip
installer=$build/fennick-$version-win64.exe
problems=0
problem() {
    echo "package: $*" >&2
    problems=$((problems + 1))
}

# The zip's contents, listed.
listing=$(cmake -E tar tf "$zip")
expected=(fennick-cli.exe README.md LICENSE examples/xilinx_jtag.xsvf examples/altera_jtag.cdf
    examples/lattice_jtag.vme examples/jtag_example.svf examples/xilinx_spi_flash.mcs)
if [[ $gui == ON ]]; then
    expected+=(fennick.exe)
fi
for entry in "${expected[@]}"; do
    grep -qx "fennick-$version-win64/$entry" <<<"$listing" || problem "the zip has no $entry"
done
if grep -q 'make_examples.py\|fennick-sim' <<<"$listing"; then
    problem "the zip holds what only the Linux build needs"
fi
echo "   zip: $(basename "$zip"), $(grep -vc '/$' <<<"$listing") files, $(($(stat -c %s "$zip") / 1024)) KiB"

# The installer: silently into a folder of its own, then the program answers from there.
target='C:\Fennick-check'
target_unix=$WINEPREFIX/drive_c/Fennick-check
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fennick'
# A run that was cut short may have left an installation behind; the installer would try
# to uninstall it first.
rm -rf "$target_unix"
wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
wine "$installer" /S "/D=$target" >/dev/null 2>&1 || problem "the installer failed"
answer=$(wine "$target\\fennick-cli.exe" --version 2>/dev/null | tr -d '\r' || true)
[[ $answer == "fennick-cli $version" ]] || problem "the installed fennick-cli.exe answered '$answer'"
[[ -f $target_unix/Uninstall.exe ]] || problem "no uninstaller installed"
shortcut=$(find "$WINEPREFIX/drive_c" -ipath '*start menu*' -ipath '*fennick*' -name '*.lnk' 2>/dev/null | head -n1)
[[ -n $shortcut ]] || problem "no Start-menu entry"
echo "   installer: $(basename "$installer"), $(($(stat -c %s "$installer") / 1024)) KiB, installed: $answer"

# The uninstaller copies itself away and returns at once; give it a few seconds.
wine "$target\\Uninstall.exe" /S >/dev/null 2>&1 || problem "the uninstaller failed"
for _ in $(seq 50); do
    [[ ! -e $target_unix/fennick-cli.exe ]] && break
    sleep 0.2
done
[[ ! -e $target_unix/fennick-cli.exe ]] || problem "the uninstaller left fennick-cli.exe"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
    problem "the uninstaller left its entry in the registry"
fi
rm -rf "$target_unix"

((problems == 0))

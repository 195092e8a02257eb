#!/usr/bin/env bash
# Builds the whole Windows delivery from scratch: the static wxMSW (once per machine,
# cached in ~/.cache/fennick; 20-30 minutes the first time), fennick.exe and
# fennick-cli.exe, then the zip and the NSIS installer, which are checked (listed, installed
# silently under wine, --version answered, uninstalled). A screenshot of the window under
# wine is written beside them.
#   scripts/build-windows.sh [OUT_DIR]        (default dist/windows)
# The results: OUT_DIR/fennick-<version>-win64.zip and OUT_DIR/fennick-<version>-win64.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist/windows}
build=build-win-release
export WINEPREFIX=$PWD/$build/wine

scripts/install-deps.sh
rm -rf "$build"
mkdir -p "$WINEPREFIX"
scripts/windows-window.sh "$build"
scripts/check-windows-package.sh "$build"
wineserver -k 2>/dev/null || true
mkdir -p "$out"
cp "$build"/fennick-*-win64.zip "$build"/fennick-*-win64.exe "$build/fennick-window.png" "$out"/
ls -l "$out"

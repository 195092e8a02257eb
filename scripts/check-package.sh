#!/usr/bin/env bash
# Builds the Debian package from a configured and built folder (default: build), unpacks
# it into a scratch root and checks the installed programs from outside the source tree:
# versions, a download against the simulated adapter, the window's start with its built-in
# pictures, the desktop entry and the manual pages.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=${1:-build}

fail() {
    echo "check-package: $*" >&2
    exit 1
}

rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >/dev/null
debs=("$build"/package/fennick_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || fail "no package was built"
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "dependencies incomplete: $depends"
if [[ -d $build/src/CMakeFiles/fennick.dir ]]; then
    [[ $depends == *libwx* ]] || fail "the window's wxWidgets is not a dependency: $depends"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
bin=$scratch/root/usr/bin
mkdir "$scratch/work"
cp "$source_dir/examples/xilinx_spi_flash.mcs" "$scratch/work/"
cd "$scratch/work"

[[ $("$bin/fennick-cli" --version) == "fennick-cli "* ]] || fail "fennick-cli --version"
[[ $("$bin/fennick-sim" --version) == "fennick-sim "* ]] || fail "fennick-sim --version"
"$bin/fennick-cli" -q -p SIM --rom M25P05 xilinx_spi_flash.mcs 2>"$scratch/log" ||
    { cat "$scratch/log" >&2; fail "download against SIM failed"; }
grep -q "^OK" "$scratch/log" || { cat "$scratch/log" >&2; fail "no OK verdict"; }

for page in "$scratch"/root/usr/share/man/man1/*.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    [[ -z $warnings ]] || fail "man -l $page: $warnings"
done
[[ -f $scratch/root/usr/lib/udev/rules.d/60-fennick.rules ]] || fail "no udev rule"
[[ -f $scratch/root/usr/share/doc/fennick/copyright ]] || fail "no licence"

if [[ -x $bin/fennick ]]; then
    desktop-file-validate "$scratch/root/usr/share/applications/fennick.desktop" ||
        fail "desktop-file-validate"
    [[ -f $scratch/root/usr/share/icons/hicolor/scalable/apps/fennick.svg ]] || fail "no icon"
    # Both pictures travel inside the program ...
    pictures=$(grep -a -o "GIF8[79]a" "$bin/fennick" | wc -l)
    [[ $pictures -ge 2 ]] || fail "the window carries $pictures of its 2 pictures"
    # ... and the window starts from a folder that has none of them.
    if [[ -z ${DISPLAY:-} ]] && command -v xvfb-run >/dev/null; then
        runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
    else
        runner=()
    fi
    set +e
    "${runner[@]}" timeout -s TERM 5 "$bin/fennick" >"$scratch/window.log" 2>&1
    status=$?
    set -e
    # 124: still running when timeout ended it, which is what a started window does.
    [[ $status -eq 124 ]] || { cat "$scratch/window.log" >&2; fail "window exited with $status"; }
fi
echo "package checks passed"

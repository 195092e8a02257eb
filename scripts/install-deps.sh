#!/usr/bin/env bash
# Installs the Debian packages Fennick needs to build, test and run, when they are missing.
# Safe to run any number of times.
#   scripts/install-deps.sh            what the build, the tests and the Windows stage need
#   scripts/install-deps.sh --wx-source  also lets apt fetch source packages (deb-src lines
#                                      for this system's suites), for scripts/build-wxmsw.sh
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libwxgtk3.2-dev
    srecord
    # The window's translations: msgfmt builds the catalogues, xgettext checks them.
    gettext
    clang-14 libclang-rt-14-dev clang-format
    xvfb xauth fonts-noto-cjk
    dpkg-dev desktop-file-utils man-db
    # The Windows build and its tests: the cross compiler (posix threads), GoogleTest's
    # source, wine, the installer maker, and for the window's screenshot X tools.
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 googletest
    wine wine64 nsis x11-utils imagemagick
)

# Root works directly; anyone else through sudo.
sudo_cmd=()
if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null; then
    sudo_cmd=(sudo)
fi

if [[ ${1:-} == --wx-source ]]; then
    if [[ -z $(apt-cache showsrc wxwidgets3.2 2>/dev/null) ]]; then
        # deb-src twins of the system's own deb sources, so `apt-get source` finds the
        # sources of this very suite.
        list=/etc/apt/sources.list.d/fennick-deb-src
        {
            for file in /etc/apt/sources.list.d/*.sources; do
                [[ -f $file && $file != "$list.sources" ]] || continue
                awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
                         sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
            done
        } >/tmp/fennick-deb-src.sources
        {
            # Either may be missing (deb822 sources only): not an error.
            { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
                sed -n 's/^deb \(.*\)/deb-src \1/p'
        } >/tmp/fennick-deb-src.list
        for kind in sources list; do
            if [[ -s /tmp/fennick-deb-src.$kind ]]; then
                "${sudo_cmd[@]}" cp /tmp/fennick-deb-src.$kind "$list.$kind"
            fi
            rm -f /tmp/fennick-deb-src.$kind
        done
        "${sudo_cmd[@]}" apt-get update -qq
    fi
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

# Without root or sudo there is nothing this script can do but say what is needed.
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root (su -c 'apt-get install ${missing[*]}'), or install sudo" >&2
        echo "and add yourself to the sudo group, then run this again." >&2
        exit 1
    fi
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

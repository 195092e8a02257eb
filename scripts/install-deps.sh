#!/usr/bin/env bash
# Installs the Debian packages Fennick needs to build, test and run, when they are missing.
# Safe to run any number of times.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libwxgtk3.2-dev
    srecord
    clang-14 libclang-rt-14-dev clang-format
    xvfb xauth fonts-noto-cjk
    dpkg-dev desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

# Root installs directly; anyone else through sudo. Without either there is nothing this
# script can do but say what is needed.
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root (su -c 'apt-get install ${missing[*]}'), or install sudo" >&2
        echo "and add yourself to the sudo group, then run this again." >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

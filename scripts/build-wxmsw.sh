#!/usr/bin/env bash
# Builds a static wxMSW (wxWidgets for Windows) with Debian's mingw-w64 cross compiler,
# from Debian's own wxwidgets3.2 source package, for the Windows build of the window.
#
# The result is cached outside the clone, keyed by the source package's version:
#   ${FENNICK_CACHE:-~/.cache/fennick}/wxmsw-<version>/
# so a machine builds it once (about 20-30 minutes on two cores). Prints the folder's
# path as its last line. With --check it only tells whether the cache is there (exit 0)
# or not (exit 1), and builds nothing.
#
# Needs: mingw-w64 (posix threads) and dpkg-dev (scripts/install-deps.sh), and deb-src
# lines for the system's suites, which it adds when missing (install-deps.sh --wx-source).
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)

cache_root=${FENNICK_CACHE:-$HOME/.cache/fennick}
host=x86_64-w64-mingw32

version=$({ apt-cache showsrc wxwidgets3.2 2>/dev/null || true; } | sed -n 's/^Version: //p' | sort -V | tail -n1)
if [[ -z $version ]]; then
    # Without deb-src lines apt knows the version only through the binary packages.
    version=$({ apt-cache policy libwxbase3.2-1 2>/dev/null || true; } | sed -n 's/^ *Candidate: //p')
fi
if [[ -z $version || $version == "(none)" ]]; then
    echo "build-wxmsw: cannot tell the version of Debian's wxwidgets3.2 source" >&2
    exit 1
fi
prefix=$cache_root/wxmsw-${version//[:~]/_}

if [[ ${1:-} == --check ]]; then
    [[ -f $prefix/.complete ]] && echo "$prefix" && exit 0
    exit 1
fi

if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

if [[ -z $(apt-cache showsrc wxwidgets3.2 2>/dev/null) ]]; then
    "$scripts/install-deps.sh" --wx-source
fi
for tool in $host-g++-posix $host-gcc-posix dpkg-source; do
    if ! command -v "$tool" >/dev/null; then
        echo "build-wxmsw: $tool is missing (run scripts/install-deps.sh)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fennick-wxmsw.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "build-wxmsw: fetching the source of wxwidgets3.2 $version"
if ! apt-get source -qq "wxwidgets3.2=$version" >/dev/null; then
    echo "build-wxmsw: 'apt-get source wxwidgets3.2' failed; apt needs deb-src lines" >&2
    echo "(scripts/install-deps.sh --wx-source adds them for this system's suites)." >&2
    exit 1
fi
src=$(find . -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n1)
[[ -n $src ]] || { echo "build-wxmsw: the source did not unpack" >&2; exit 1; }

mkdir build
cd build
# Debian's source has none of the bundled image/compression/XML libraries, so they are
# left out; the window needs only base and core (GIF and BMP support are built into core).
# Everything the window does not use is switched off to keep the build short.
echo "build-wxmsw: configuring (log: $work/build/config.log)"
# A compiler cache, when there is one, makes a second build (another version's cache
# folder, a lost one) much quicker.
launcher=""
if command -v ccache >/dev/null; then
    launcher="ccache "
fi
../"$src"/configure --host=$host --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" \
    CC="$launcher$host-gcc-posix" CXX="$launcher$host-g++-posix" \
    CFLAGS="-O2" CXXFLAGS="-O2" \
    --prefix="$prefix" \
    --with-msw --disable-shared --disable-debug --disable-precomp-headers \
    --enable-unicode --disable-compat30 \
    --without-zlib --without-libpng --without-libjpeg --without-libtiff --without-expat \
    --without-liblzma --without-libcurl --without-regex --without-opengl --without-sdl \
    --disable-svg --disable-xrc --disable-html --disable-htmlhelp \
    --disable-richtext --disable-aui --disable-propgrid --disable-ribbon --disable-stc \
    --disable-webview --disable-mediactrl --disable-debugreport \
    --disable-sound --disable-webrequest --disable-secretstore \
    --disable-xlocale >configure.log 2>&1 || {
    tail -n 30 configure.log >&2
    exit 1
}
echo "build-wxmsw: compiling (about 20-30 minutes on two cores)"
make -j"$(nproc)" >make.log 2>&1 || {
    tail -n 40 make.log >&2
    exit 1
}
# The folder counts as built only once .complete is written, after a whole install.
rm -rf "$prefix"
make install >install.log 2>&1 || {
    tail -n 20 install.log >&2
    rm -rf "$prefix"
    exit 1
}
echo "$version" >"$prefix/.complete"
echo "$prefix"

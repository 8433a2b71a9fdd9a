#!/bin/bash
# mingw_libpng.sh <i686|x86_64> <prefix>
#
# Debian ships zlib for mingw-w64 (libz-mingw-w64-dev) but not libpng, so
# the Windows build makes its own: Debian's libpng1.6 source package, with
# Debian's patches, fetched through apt (signed, like every package we
# install) and built as a static library into <prefix>. Run by the Windows
# configure when <prefix> has no libpng yet; a second run does nothing.
set -euo pipefail
arch=$1
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)

if [[ -f $prefix/lib/libpng16.a && -f $prefix/include/png.h ]]; then
    exit 0
fi

work=$prefix.work
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/fetch"

# Only the source index, in a private list directory: the machine's apt
# configuration stays as it is.
cat > "$work/debian.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-q -o "Dir::Etc::SourceList=$work/debian.sources" -o Dir::Etc::SourceParts=/nonexistent
             -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null
(cd "$work/fetch" && apt-get "${apt_options[@]}" source --download-only libpng1.6 >/dev/null)
dsc=$(ls "$work"/fetch/libpng1.6_*.dsc)
# apt checked the files against the signed index; the uploader's key
# that dpkg-source would also like is not installed, so it only warns.
dpkg-source --no-copy -x "$dsc" "$work/source" >/dev/null 2>&1

cmake -S "$work/source" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchains/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF >/dev/null
cmake --build "$work/build" >/dev/null
cmake --install "$work/build" >/dev/null
rm -rf "$work"
echo "libpng for $arch-w64-mingw32 in $prefix"

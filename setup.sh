#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the two plug-ins and the korvane
# command-line host (build/release), installs them and renders the demo
# clips (korvane demo).
#
#   bash setup.sh [--prefix DIR] [VST_DIR]
#        installs the plug-ins into VST_DIR (default ~/.vst), where DAWs look
#        for them, and korvane into DIR/bin (default ~/.local/bin) with its
#        own copy of the plug-ins in DIR/lib/korvane and the demo clip and the
#        factory presets in DIR/share/korvane
#   bash setup.sh --deps-only    install the Debian packages only
#
# For developers (each also installs the packages of --with-tests):
#   --with-tests      what the tests and benchmarks are built with (GoogleTest,
#                     Google Benchmark, FreeType for the generators, Xvfb)
#   --with-test-host  what the tests run against from third parties: Ardour
#                     (host), ZamTube (plug-in)
#   --with-compare    what bench/compare/run.sh times Korvane against:
#                     guitarix and zam amplifiers
#   --with-windows    what the Windows DLLs are built and checked with:
#                     mingw-w64 with its zlib, dpkg-dev (the Windows configure
#                     builds Debian's libpng source), Wine (64- and 32-bit,
#                     which needs Debian's i386 packages) and qemu-i386
set -euo pipefail
cd "$(dirname "$0")"

# What a user's build needs. libpng, cairo and Xlib draw the editor,
# fonts-liberation its lettering (Liberation Sans is the metric twin of
# Arial, the editor's font).
packages=(g++ cmake ninja-build pkg-config libsndfile1-dev libcairo2-dev libpng-dev libx11-dev
          fonts-liberation)
# The tests and benchmarks; FreeType draws the editor images' generator's
# lettering; Xvfb runs the editor tests and XTest plays their clicks and
# keys; clang and its runtime build the fuzz target (libFuzzer).
developer_packages=(libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev xvfb libxtst-dev clang
                    libclang-rt-14-dev)

deps_only=false
with_tests=false
with_test_host=false
with_compare=false
with_windows=false
vst_dir="${HOME}/.vst"
prefix="${HOME}/.local"
while [ $# -gt 0 ]; do
    case "$1" in
        --deps-only) deps_only=true ;;
        --with-tests) with_tests=true ;;
        --with-test-host) with_tests=true; with_test_host=true ;;
        --with-compare) with_tests=true; with_compare=true ;;
        --with-windows) with_tests=true; with_windows=true ;;
        --prefix) [ $# -ge 2 ] || { echo "setup.sh: --prefix needs a folder" >&2; exit 2; }
                  prefix=$2; shift ;;
        --prefix=*) prefix=${1#--prefix=} ;;
        -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
        -*) echo "setup.sh: unknown option $1" >&2; exit 2 ;;
        *) vst_dir=$1 ;;
    esac
    shift
done
$with_tests && packages+=("${developer_packages[@]}")
$with_test_host && packages+=(ardour zam-plugins)
$with_compare && packages+=(guitarix-lv2 zam-plugins liblilv-dev lv2-dev)
# The -posix compilers: GCC 12's win32 thread model lacks std::thread.
# Debian has zlib for mingw-w64 but not libpng: cmake/mingw_libpng.sh
# unpacks Debian's source of it with dpkg-source.
# The preloader starts a 32-bit Wine process in under a second instead of
# about 45 s under emulation.
$with_windows && packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev qemu-user
                            wine wine64 wine32:i386 wine32-preloader:i386)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
add_i386=false
if $with_windows && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386=true
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if $add_i386; then
        echo "Enabling Debian's i386 packages (for 32-bit Wine)"
        $sudo dpkg --add-architecture i386
    fi
    echo "Installing Debian packages: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
$deps_only && exit 0

# As many compile jobs as the machine has cores (Ninja's default runs more).
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset release
cmake --build --preset release

# Absolute, so that what is printed below can be pasted anywhere.
vst_dir=$(realpath -m "$vst_dir")
prefix=$(realpath -m "$prefix")
# A folder of the system's (a prefix of /usr/local) needs root.
as_owner() {
    local dir=$1
    shift
    while [ ! -e "$dir" ]; do dir=$(dirname "$dir"); done
    if [ -w "$dir" ]; then "$@"; else $sudo "$@"; fi
}
as_owner "$vst_dir" cmake --install build/release --component plugins --prefix "$vst_dir" >/dev/null
as_owner "$prefix" cmake --install build/release --component cli --prefix "$prefix" >/dev/null

korvane="$prefix/bin/korvane"
cat <<EOF

Installed
  $vst_dir/Korvane.so
  $vst_dir/Korvane_Blazewound.so
      the plug-ins, for your DAW: add this folder to its VST 2 paths where
      it does not search it already (Ardour: Edit > Preferences > Plugins >
      VST > Linux VST Path), then rescan
  $korvane
      the command-line host: korvane --help
  $prefix/lib/korvane/
      korvane's own copy of the plug-ins
  $prefix/share/korvane/
      the demo clip and the factory presets (.fxp files, which DAWs import)
To remove all of it:
  rm -f $vst_dir/Korvane.so $vst_dir/Korvane_Blazewound.so $korvane
  rm -rf $prefix/lib/korvane $prefix/share/korvane
EOF
if [ "$(command -v korvane || true)" != "$korvane" ]; then
    echo
    echo "$prefix/bin is not on your PATH yet. Add it with"
    echo "  echo 'export PATH=\"$prefix/bin:\$PATH\"' >> ~/.bashrc"
    if [ "$prefix" = "$(realpath -m "$HOME/.local")" ]; then
        echo "or log in again: Debian's ~/.profile adds ~/.local/bin once it exists."
    fi
fi

# A first listen without a DAW: the bundled DI clip through both plug-ins.
echo
"$korvane" demo build/release/korvane-demo

#!/usr/bin/env bash
# The Windows DLLs against the Linux build: cross-builds the x86 and x64
# DLLs with mingw-w64, checks what each exports and imports, runs
# korvane_probe.exe under Wine on each DLL and compares what it wrote with
# the Linux korvane_probe's run of the Linux plug-in given the same calls,
# then opens and operates each DLL's editor (windows_editor_check.sh).
#
#   bash tests/probe/windows_check.sh [LINUX_BUILD_DIR]   (default build/default)
#
# Needs the packages of `bash setup.sh --deps-only --with-windows`. 32-bit
# Windows programs run through qemu-i386; this script registers it with the
# kernel (binfmt_misc) when the 32-bit Wine loader cannot start otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."

linux_build=${1:-build/default}
probe=$linux_build/tests/probe/korvane_probe
wine32=/usr/lib/wine/wine
wine64=/usr/lib/wine/wine64
plugins=("Korvane|Korvane|KVN2" "Korvane_Blazewound|Korvane Blazewound|KVB2")
# Editor, replacing and double replacing, as on Linux.
dll_flags=4113

die() { echo "windows_check: $*" >&2; exit 1; }

for tool in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump qemu-i386; do
    command -v "$tool" >/dev/null || die "$tool is missing; run: bash setup.sh --deps-only --with-windows"
done
[ -x "$wine32" ] && [ -x "$wine64" ] || die "Wine (wine64, wine32:i386) is missing; run: bash setup.sh --deps-only --with-windows"
[ -x "$probe" ] || die "$probe is missing; build the Linux preset first (cmake --workflow --preset default)"

echo "== Cross-building the DLLs"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset windows-x86 >/dev/null
cmake --workflow --preset windows-x64 >/dev/null

echo "== Exports, imports and resources"
# Exactly the two entry points, and nothing but DLLs that every Windows has.
system_dlls='^(kernel32|user32|gdi32|msimg32|ole32|oleaut32|advapi32|shell32|comctl32|comdlg32|version|msvcrt|ucrtbase|api-ms-win-.*)\.dll$'
for arch in x86 x64; do
    for entry in "${plugins[@]}"; do
        IFS='|' read -r file _ _ <<<"$entry"
        dll=build/windows-$arch/$file.dll
        [ -f "$dll" ] || die "$dll was not built"
        dump=$(x86_64-w64-mingw32-objdump -p "$dll")
        exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^\t\[/ { print $NF; next } { t = 0 }' <<<"$dump" | sort | tr '\n' ' ')
        [ "$exports" = "VSTPluginMain main " ] || die "$dll exports '$exports', expected exactly VSTPluginMain and main"
        imports=$(awk '/DLL Name:/ { print $3 }' <<<"$dump" | tr '\n' ' ')
        for imported in $imports; do
            tr '[:upper:]' '[:lower:]' <<<"$imported" | grep -Eq "$system_dlls" ||
                die "$dll imports $imported, which is not a system DLL"
        done
        # The editor's images as resources of the string type "PNG", ids
        # 128 to 132, and the version resource (type 16, id 1).
        resources=$(awk '/The .rsrc Resource Directory section/ { r = 1; next }
            r && /Entry:/ {
                column = index($0, "Entry:")
                if (top == 0) top = column
                if (column == top) {
                    type = $0; sub(/.*Entry: (name: \[[^]]*\]: )?(ID: )?/, "", type); sub(/,.*/, "", type)
                } else if (column == top + 2) {
                    id = $0; sub(/.*Entry: ID: /, "", id); sub(/,.*/, "", id)
                    printf "%s/%s ", type, id
                }
            }' <<<"$dump")
        expected="PNG/0x000080 PNG/0x000081 PNG/0x000082 PNG/0x000083 PNG/0x000084 0x000010/0x000001 "
        [ "$resources" = "$expected" ] || die "$dll has the resources '$resources', expected '$expected'"
        echo "  $dll: exports VSTPluginMain, main; imports $imports; resources PNG 128-132, version"
    done
done

# 32-bit programs: Wine's 32-bit loader runs through qemu-i386, which the
# kernel must know (F: the interpreter is opened now, so it works in any
# mount namespace). Kernel state: a fresh machine needs it again.
if ! "$wine32" --version >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    [ -e /proc/sys/fs/binfmt_misc/register ] || $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
        magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        echo ":qemu-i386:M::$magic:$mask:$(command -v qemu-i386):F" | $sudo tee /proc/sys/fs/binfmt_misc/register >/dev/null
    fi
    "$wine32" --version >/dev/null 2>&1 || die "the 32-bit Wine loader does not start, even with qemu-i386 registered"
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=;mshtml="
cleanup() {
    [ -n "${KORVANE_KEEP_WORK:-}" ] && { echo "kept $work"; return; }
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

source tests/probe/wine_run.sh

echo "== Wine prefix"
# The prefix and Wine's services start natively through wine64.
timeout --kill-after=10 300 "$wine64" wineboot --init >/dev/null 2>&1 || die "wineboot failed"

failed=0
"$probe" --design "$work/design-linux.raw" >/dev/null
for arch in x64 x86; do
    mode=()
    # Emulated 32-bit code is many times slower: shorter renders.
    [ $arch = x86 ] && mode=(--short)
    exe=build/windows-$arch/tests/probe/korvane_probe.exe
    for entry in "${plugins[@]}"; do
        IFS='|' read -r file name id <<<"$entry"
        echo "== $file.dll ($arch) against $file.so"
        linux_out=$work/linux${mode[*]}/$file
        windows_out=$work/$arch/$file
        mkdir -p "$linux_out" "$windows_out"
        if [ ! -f "$linux_out/texts.txt" ]; then
            "$probe" "$linux_build/$file.so" "$name" "$id" 4113 "$linux_out" "${mode[@]}" >/dev/null ||
                die "the Linux build fails its own probe"
        fi
        if ! run_windows "$exe" "build/windows-$arch/$file.dll" "$name" "$id" "$dll_flags" "$windows_out" "${mode[@]}" |
            sed 's/^/  /'; then
            echo "windows_check: korvane_probe.exe failed on build/windows-$arch/$file.dll" >&2
            failed=1
            continue
        fi
        "$probe" --compare "$linux_out" "$windows_out" || failed=1
    done
    echo "== Filter design ($arch) against Linux"
    run_windows "$exe" --design "$work/design-$arch.raw" >/dev/null || failed=1
    "$probe" --compare-design "$work/design-linux.raw" "$work/design-$arch.raw" || failed=1
done

bash tests/editor/with_xvfb.sh bash tests/probe/windows_editor_check.sh "$linux_build" "$work" || failed=1

[ $failed -eq 0 ] || die "the Windows DLLs do not match the Linux build (see above)"
echo "windows_check: all four DLLs load under Wine, match the Linux build and show and operate their editor"

# Sourced by the Windows checks: runs a Windows program under Wine and
# exits with the status Windows gives it.
#
#   run_windows EXE [ARGS...]     (WINEPREFIX set, a Wine prefix made)
#
# Why not the wine loader's own status: the wineserver kills (SIGKILL) the
# Unix process of a Windows program half a second after the program's last
# Windows thread has ended, if the process has not gone by then. A 32-bit
# program runs under qemu-i386, and on a busy machine the emulated
# teardown that follows (Wine's X11 driver closing its display, the exit
# handlers of the Unix libraries) can take longer: a run that passed is
# then reported as killed. cmd.exe, a native 64-bit program, waits for the
# program and exits with its Windows exit code, which the wineserver
# recorded before that kill; a crash on the way out (an exception while a
# DLL detaches) still shows there as a failure.
#
# Every run is bounded: a program that hangs fails the check, it does not
# hold up CI.
run_windows() {
    local exe=$1
    shift
    # Wine maps / to drive Z:.
    local absolute
    absolute=$(realpath "$exe")
    local status=0
    timeout --kill-after=10 "${KORVANE_WINE_TIMEOUT:-300}" /usr/lib/wine/wine64 cmd /c "Z:${absolute//\//\\}" "$@" ||
        status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        echo "run_windows: timed out after ${KORVANE_WINE_TIMEOUT:-300} s: $exe $*" >&2
    fi
    return $status
}

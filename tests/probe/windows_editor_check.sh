#!/usr/bin/env bash
# The DLLs' editors under Wine, on the X server of with_xvfb.sh: opened in
# a Windows window by korvane_editor_probe.exe, looked at, and operated
# through SendInput (LEAD, a typed value, the native cabinet menu, a knob
# dragged, the about panel). The
# shots are checked against the images and against the Linux editor's shot;
# on x64 the editor is also reopened 50 times with its GDI objects and
# windows counted. Run by windows_check.sh, which sets up Wine.
#
#   windows_editor_check.sh LINUX_BUILD_DIR WORK_DIR
#
# With KORVANE_EDITOR_SHOTS=DIR it keeps the x64 Korvane editor with its
# menu open as DIR/editor_windows.png (the picture in the README).
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_build=$1 work=$2
checker=$linux_build/tests/korvane_screenshot_check
korvane=$linux_build/korvane
[ -x "$checker" ] && [ -x "$korvane" ] || { echo "windows_editor_check: build $linux_build first" >&2; exit 1; }

failed=0
fail() { echo "windows_editor_check: $*" >&2; failed=1; }

# Wine's desktop process keeps the X display it started with: a fresh one
# for this server.
/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
source tests/probe/wine_run.sh

for arch in x64 x86; do
    pause=0.4
    # Emulated 32-bit code: longer pauses for the input to arrive.
    [ $arch = x86 ] && pause=1.5
    for entry in "Korvane|background_korvane.png" "Korvane_Blazewound|background_blazewound.png"; do
        IFS='|' read -r file background <<<"$entry"
        out=$work/editor-$arch-$file
        mkdir -p "$out"
        echo "== $file.dll ($arch): the editor in a Windows window"
        if [ ! -f "$work/linux-$file.png" ]; then
            "$korvane" edit "$linux_build/$file.so" --seconds 1 --screenshot "$work/linux-$file.png" >/dev/null ||
                fail "the Linux editor did not open"
        fi
        {
            echo "wait $pause"
            echo "screenshot $out/opened.png"
            echo "click 74 252"       # LEAD
            echo "wait $pause"
            echo "click 206 123"      # the BASS field
            echo "await edit"
            echo "type 7"
            echo "key Return"
            echo "wait $pause"
            echo "click 315 296"      # the cabinet display opens the menu
            echo "await menu"
            for _ in 1 2 3 4 5 6 7 8; do echo "key Down"; done
            echo "wait $pause"
            echo "screen $out/menu.png 470"  # with the menu open below
            echo "key Return"
            echo "wait $pause"
            echo "screenshot $out/operated.png"
            # PREAMP dragged up by 100 pixels: 10. (Wine hands input that
            # SendInput places outside every window to no window, capture
            # or not, so the drag stays inside.)
            echo "drag 95 105 95 5"
            echo "wait $pause"
            # The about panel from the logo; a click hides it.
            echo "click 70 185"
            echo "wait $pause"
            echo "screenshot $out/about.png"
            echo "click 300 150"
            echo "wait $pause"
            # Closed with a text box open: dropped, not committed.
            echo "click 206 123"
            echo "await edit"
            echo "type 3"
            echo "reopen 1"
            echo "wait $pause"
            echo "print"
            if [ $arch = x64 ]; then
                echo "resources"
                echo "reopen 50"
                echo "wait $pause"
                echo "resources"
            fi
        } >"$out/script"
        if ! run_windows "build/windows-$arch/tests/probe/korvane_editor_probe.exe" \
            "build/windows-$arch/$file.dll" "$out/script" \
            >"$out/trace.crlf" 2>"$out/errors"; then
            cat "$out/errors" >&2
            fail "korvane_editor_probe.exe failed on $file.dll ($arch)"
            continue
        fi
        # A Windows program's text output ends its lines with CR LF.
        tr -d '\r' <"$out/trace.crlf" >"$out/trace"
        grep -qx "editor 630 315" "$out/trace" || fail "$file.dll ($arch): the editor window is not 630 x 315"
        for line in "begin 0" "automate 0 0.000000" "end 0" "begin 4" "automate 4 0.700000" "end 4" \
            "automate 9 0.875000" "begin 3" "automate 3 1.000000" "end 3" "param 3 1.000000" \
            "param 4 0.700000 7.000000" "param 9 0.875000 Vintage British 4x12"; do
            grep -Eq "^$line( |$)" "$out/trace" || fail "$file.dll ($arch): the host did not get \"$line\""
        done
        "$checker" --text-slack 6 "$out/opened.png" resources "resources/$background" "Modern American 4x12" |
            sed 's/^/  opened: /'
        [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$file.dll ($arch): the opened editor does not look right"
        "$checker" --agree "$work/linux-$file.png" "$out/opened.png" | sed 's/^/  against Linux: /'
        [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$file.dll ($arch): the editor differs from the Linux one"
        "$checker" --text-slack 6 "$out/operated.png" resources "resources/$background" "Vintage British 4x12" \
            0=0 4=0.7 | sed 's/^/  operated: /'
        [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$file.dll ($arch): the operated editor does not look right"
        "$checker" "$out/about.png" resources "resources/$background" about | sed 's/^/  about: /'
        [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$file.dll ($arch): the about panel does not show"
        if [ $arch = x64 ] && [ $file = Korvane ] && [ -n "${KORVANE_EDITOR_SHOTS:-}" ]; then
            cp "$out/menu.png" "$KORVANE_EDITOR_SHOTS/editor_windows.png"
        fi
        if [ $arch = x64 ]; then
            counts=$(grep '^resources' "$out/trace" | awk '{ print $3, $5 }' | sort -u)
            echo "  GDI objects, windows before and after 50 reopenings: $(grep '^resources' "$out/trace" | awk '{ printf "%s/%s ", $3, $5 }')"
            [ "$(wc -l <<<"$counts")" -eq 1 ] || fail "$file.dll ($arch): reopening the editor leaks: $counts"
        fi
    done
done
exit $failed

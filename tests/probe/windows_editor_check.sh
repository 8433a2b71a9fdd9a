#!/usr/bin/env bash
# The DLLs' editors under Wine, on the X server of with_xvfb.sh: opened in
# a Windows window by korvane_editor_probe.exe, looked at, and operated
# through SendInput (LEAD, a typed value, the native cabinet menu, a knob
# dragged, the about panel). The
# shots are checked against the images and against the Linux editor's shot;
# a click is also checked with the host's idle off (the window paints it
# from the message loop); on x64 the editor is also reopened 50 times with
# its GDI objects and windows counted, and closed and reopened from inside
# each of the host callbacks an edit makes. Run by windows_check.sh, which
# sets up Wine.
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
            # Each step awaits what it does to the plug-in, not a time: the
            # machine may be busy.
            echo "click 74 252"       # LEAD
            echo "await param 0 0"
            echo "click 206 123"      # the BASS field
            echo "await edit"
            echo "type 7"
            echo "key Return"
            echo "await param 4 0.7"
            echo "click 315 296"      # the cabinet display opens the menu
            echo "await menu"
            for _ in 1 2 3 4 5 6 7 8; do echo "key Down"; done
            echo "wait $pause"
            echo "screen $out/menu.png 470"  # with the menu open below
            echo "key Return"
            echo "await param 9 0.875"
            echo "screenshot $out/operated.png"
            # PREAMP dragged up by 100 pixels: 10. (Wine hands input that
            # SendInput places outside every window to no window, capture
            # or not, so the drag stays inside.)
            echo "drag 95 105 95 5"
            echo "await param 3 1"
            # A host that does not idle: LEAD again, drawn from the
            # message loop alone.
            echo "idle off"
            echo "click 74 252"
            echo "await param 0 1"
            echo "screenshot $out/noidle.png"
            echo "idle on"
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
        "$checker" --text-slack 6 "$out/noidle.png" resources "resources/$background" "Vintage British 4x12" \
            3=1 4=0.7 | sed 's/^/  without idle: /'
        [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$file.dll ($arch): a click shows only at the host's next idle"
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
# A host that closes the editor, or closes and reopens it, from inside each
# kind of callback an edit makes: every gesture still ends, every change
# lies inside one, and the editor works afterwards. One DLL on x64: the
# code is the same in all four.
echo "== Korvane.dll (x64): the editor closed from inside the host's callbacks"
out=$work/editor-reentry
mkdir -p "$out"
{
    echo "wait 0.4"
    for call in begin automate end; do
        for reaction in close reopen; do
            echo "react $reaction $call"
            echo "click 74 252"                       # LEAD
            echo "await reacted"
            echo "reopen 1"
            echo "click 96 123"                       # PREAMP back at 5, so the drag moves it
            echo "await edit"
            echo "type 5"
            echo "key Return"
            echo "await param 3 0.5"
            echo "react $reaction $call"
            echo "drag 95 105 95 55"                  # PREAMP
            echo "await reacted"
            echo "reopen 1"
            echo "click 206 123"                      # the BASS field
            echo "await edit"
            echo "react $reaction $call"
            echo "type 7"
            echo "key Return"
            echo "await reacted"
            echo "reopen 1"
            echo "click 315 296"                      # the cabinet menu
            echo "await menu"
            echo "react $reaction $call"
            for _ in 1 2 3 4 5 6 7 8; do echo "key Down"; done
            echo "key Return"
            echo "await reacted"
            echo "reopen 1"
        done
    done
    echo "click 74 252"
    echo "wait 0.4"
    echo "print"
} >"$out/script"
if ! run_windows build/windows-x64/tests/probe/korvane_editor_probe.exe build/windows-x64/Korvane.dll "$out/script" \
    >"$out/trace.crlf" 2>"$out/errors"; then
    cat "$out/errors" >&2
    fail "korvane_editor_probe.exe failed with the host closing the editor from its callbacks"
else
    tr -d '\r' <"$out/trace.crlf" >"$out/trace"
    awk '$1 == "begin" { open[$2]++; next }
         $1 == "end" { if (open[$2] <= 0) { print "  end " $2 " without its begin"; bad = 1 } else open[$2]--; next }
         $1 == "automate" { if (open[$2] <= 0) { print "  automate " $2 " outside a gesture"; bad = 1 } next }
         $1 == "reacted" { reacted++ }
         END { for (i in open) if (open[i] > 0) { print "  " open[i] " gesture(s) on " i " never ended"; bad = 1 }
               if (reacted != 24) { print "  the host reacted " reacted + 0 " times, not 24"; bad = 1 }
               exit bad }' "$out/trace" || fail "Korvane.dll (x64): gestures broken by a host closing the editor"
    awk '$1 == "reacted" { after = 0 } $1 == "automate" && $2 == 0 { after = 1 } END { exit !after }' "$out/trace" ||
        fail "Korvane.dll (x64): the editor does not work after it"
    echo "  24 closes and reopens from inside begin, automate and end: every gesture ended"
fi
exit $failed

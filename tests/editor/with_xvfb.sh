#!/usr/bin/env bash
# Runs a command against a private X server: starts Xvfb on a free display
# number (Xvfb picks it and reports it through -displayfd), sets DISPLAY for
# the command and stops the server afterwards. Exits with the command's
# status.
#
#   with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail

command -v Xvfb >/dev/null || { echo "with_xvfb: Xvfb is missing (bash setup.sh --deps-only installs it)" >&2; exit 1; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -maxclients 512 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "with_xvfb: Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$work/display")"
status=0
"$@" || status=$?
exit $status

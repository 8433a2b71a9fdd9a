#!/usr/bin/env bash
# The editor used with mouse and keyboard in a real X11 window: the editor
# driver plays behaviour.script.in (input synthesised with XTest) on a
# private Xvfb server and reports the host callbacks; this checks them, the
# parameters at the end and the screenshots taken on the way.
#
#   behaviour_check.sh DRIVER CHECKER PLUGIN RESOURCES_DIR BACKGROUND.png OUTDIR
set -euo pipefail
driver=$1 checker=$2 plugin=$3 resources=$4 background=$5 out=$6
here=$(dirname "$0")
mkdir -p "$out"
sed "s|@OUT@|$out|g" "$here/behaviour.script.in" >"$out/behaviour.script"

bash "$here/with_xvfb.sh" "$driver" "$plugin" "$out/behaviour.script" --trace >"$out/trace.txt"

failures=0
expect() {  # expect LINE: the trace holds exactly this line
    if grep -qxF "$1" "$out/trace.txt"; then echo "ok   $1"; else echo "FAIL no line \"$1\""; failures=$((failures + 1)); fi
}
expect "begin 0"
expect "automate 0 0"
expect "end 0"
expect "automate 10 1"
expect "automate 10 0"
expect "begin 4"
expect "automate 4 0.69999999"
expect "end 4"
expect "automate 9 0.875"
expect "parameter 4 0.69999999 7.000000"
expect "parameter 9 0.875 Vintage British 4x12"
# Circular: the quarter turn from the top puts MIDDLE at 0.5 + 90/270.
middle=$(awk '$1 == "parameter" && $2 == 5 { print $3 }' "$out/trace.txt")
if awk -v v="$middle" 'BEGIN { exit !(v > 0.8 && v < 0.87) }'; then
    echo "ok   MIDDLE turned circularly to $middle"
else
    echo "FAIL MIDDLE is $middle after the drag, not about 0.83 (were the knobs circular?)"
    failures=$((failures + 1))
fi

shot() {  # shot FILE CABINET_TEXT TAG=VALUE...
    local file=$1
    shift
    echo "-- $file"
    "$checker" "$out/$file" "$resources" "$background" "$@" || failures=$((failures + 1))
}
shot switches.png "Modern American 4x12" 0=0 10=1
shot typed.png "Modern American 4x12" 0=0 4=0.7
shot cabinet.png "Vintage British 4x12" 0=0 4=0.7
shot warning.png "red:INCOMPATIBLE BLOCK SIZE" 0=0 4=0.7
shot cleared.png "Vintage British 4x12" 0=0 4=0.7
shot about.png about

[ $failures -eq 0 ] || { echo "$failures check(s) failed; screenshots and trace in $out"; exit 1; }

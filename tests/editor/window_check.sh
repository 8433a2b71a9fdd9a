#!/usr/bin/env bash
# The editor in a real X11 window: `korvane edit` opens the plug-in's editor
# inside its own top-level window on a private Xvfb server, with a few
# parameters set, and takes a screenshot; the checker compares it with the
# images the editor is drawn from.
#
#   window_check.sh KORVANE CHECKER PLUGIN RESOURCES_DIR BACKGROUND.png SHOT.png
set -euo pipefail
korvane=$1 checker=$2 plugin=$3 resources=$4 background=$5 shot=$6
here=$(dirname "$0")

bash "$here/with_xvfb.sh" "$korvane" edit "$plugin" --seconds 1 --screenshot "$shot" \
    --set Bass=0.2 --set Treble=0.9 --set Thump=0 --set "Output Volume=0.73" --set "Input Sensitivity=1"
"$checker" "$shot" "$resources" "$background" "Modern American 4x12" 4=0.2 6=0.9 2=0 8=0.73 1=1

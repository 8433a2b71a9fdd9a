#!/usr/bin/env bash
# Runs the fuzz target for a fixed time from the corpus kept here (new
# finds go to a scratch copy; a crash case is kept and printed).
#
#   bash tests/fuzz/run.sh [SECONDS] [FUZZER]   (180, build/fuzz/tests/fuzz/korvane_fuzzer)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-180}
fuzzer=${2:-build/fuzz/tests/fuzz/korvane_fuzzer}
[ -x "$fuzzer" ] || { echo "fuzz: $fuzzer is missing (cmake --preset fuzz && cmake --build --preset fuzz)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/crashes"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" "$work/corpus" tests/fuzz/corpus >"$work/log" 2>&1 || status=$?
grep -E "^Done|stat::number_of_executed_units|stat::new_units_added" "$work/log" || true
if [ $status -ne 0 ]; then
    tail -n 60 "$work/log"
    for case in "$work"/crashes/*; do
        [ -e "$case" ] || continue
        echo "fuzz: failing case (add it to tests/fuzz/corpus once fixed):"
        base64 "$case"
    done
    exit 1
fi

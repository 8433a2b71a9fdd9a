#!/usr/bin/env bash
# Builds and runs every test: the default build (optimised, with the tests,
# benchmarks and generators), the Windows DLLs against it
# under Wine, the release tests again in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, the concurrency tests under
# ThreadSanitizer, and three minutes of fuzzing. Installs the Debian
# packages the tests need first (nothing when they are there).
#
#   KORVANE_FUZZ_SECONDS=N bash test.sh    fuzz for N seconds instead
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh --deps-only --with-tests --with-windows
cmake --workflow --preset default
bash tests/probe/windows_check.sh build/default
cmake --workflow --preset asan
cmake --workflow --preset tsan
cmake --preset fuzz
cmake --build --preset fuzz
bash tests/fuzz/run.sh "${KORVANE_FUZZ_SECONDS:-180}"

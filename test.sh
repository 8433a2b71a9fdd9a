#!/usr/bin/env bash
# Builds and runs every test: the default build (optimised, with the tests,
# benchmarks and generators), the Windows DLLs against it
# under Wine, the release tests again in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, the concurrency tests under
# ThreadSanitizer, and three minutes of fuzzing. Installs the Debian
# packages the tests need first (nothing when they are there).
#
# Every stage runs even when an earlier one failed (one flaky stage must
# not hide the others); the failed stages are listed at the end, and the
# exit status is 1 when there is any.
#
#   KORVANE_FUZZ_SECONDS=N bash test.sh    fuzz for N seconds instead
set -uo pipefail
cd "$(dirname "$0")"

bash setup.sh --deps-only --with-tests --with-windows || { echo "test.sh: the packages did not install" >&2; exit 1; }

# Builds and tests as wide as the machine, not wider (Ninja's own default
# runs more jobs than there are cores).
jobs=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$jobs}

failed=()
stage() {
    local name=$1
    shift
    echo "=== test.sh: $name"
    local started=$SECONDS
    if "$@"; then
        echo "=== test.sh: $name passed ($((SECONDS - started)) s)"
    else
        local status=$?
        echo "=== test.sh: $name FAILED (exit status $status, $((SECONDS - started)) s)" >&2
        failed+=("$name")
    fi
}

stage "default build and tests" cmake --workflow --preset default
stage "Windows DLLs under Wine" bash tests/probe/windows_check.sh build/default
stage "AddressSanitizer + UBSan build and tests" cmake --workflow --preset asan
stage "ThreadSanitizer concurrency tests" cmake --workflow --preset tsan
fuzz() {
    cmake --preset fuzz && cmake --build --preset fuzz && bash tests/fuzz/run.sh "${KORVANE_FUZZ_SECONDS:-180}"
}
stage "fuzzing" fuzz

if [ ${#failed[@]} -gt 0 ]; then
    echo >&2
    echo "test.sh: ${#failed[@]} stage(s) failed:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 1
fi
echo
echo "test.sh: every stage passed"

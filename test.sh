#!/usr/bin/env bash
# Builds and runs every test: the default build (optimised, with the tests,
# benchmarks and generators), the Windows DLLs against it under Wine, then
# the tests again in an AddressSanitizer + UndefinedBehaviorSanitizer
# build. Installs the Debian packages the tests need first (nothing when
# they are there).
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh --deps-only --with-tests --with-windows
cmake --workflow --preset default
bash tests/probe/windows_check.sh build/default
cmake --workflow --preset asan

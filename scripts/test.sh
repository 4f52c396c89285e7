#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan and runs every test, runs
# each fuzz target briefly, then builds the Debian package and checks what it installs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset test
cmake --build --preset test
# A test that did not run (skipped for want of data or a tool) is a failure under CI: a green
# run must have checked everything. Outside CI it stays a skip, listed by ctest.
log=build/test/ctest.log
ctest --preset test 2>&1 | tee "$log"
if [ "${CI:-}" = true ] && grep -q "tests did not run" "$log"; then
    echo "CI: the tests listed above did not run" >&2
    exit 1
fi
# Every fuzz target builds and survives 20 seconds of its own inputs.
bash fuzz/run.sh 20
bash scripts/check-package.sh

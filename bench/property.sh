#!/usr/bin/env bash
# The longer form of the project property test: seeded random sequences of the operations a user
# runs (load, trim, assemble, remove, dissolve, column and base edits, undo, redo ...), each step
# followed by save, load and save again. Needs the test build (bash scripts/test.sh).
#
#   bench/property.sh [runs] [first seed]
#
# A failing sequence prints its seed and steps; AMPLIKO_PROPERTY_KEEP=FOLDER keeps both files.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=build/test/tests/tests_engine
[ -x "$tests" ] || { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }
AMPLIKO_PROPERTY_RUNS=${1:-5000} AMPLIKO_PROPERTY_SEED=${2:-1000} \
    "$tests" --gtest_filter='ProjectProperty.EverySequenceOfOperationsSavesAndReopens'

#!/usr/bin/env bash
# Puts each fault of tests/mutants/ (a one-line patch each) into a scratch copy of the code,
# builds the engine tests and runs them; a fault they do not catch is a gap in the tests. Not
# part of CI: a build and a test run per fault. Usage: scripts/mutants.sh [PATCH ...]
set -euo pipefail
cd "$(dirname "$0")/.."
shared=$(cd "${AMPLIKO_SHARED_DIR:-../shared}" && pwd)
work=$(pwd)/build/mutants
patches=("$@")
[ ${#patches[@]} -eq 0 ] && patches=(tests/mutants/*.patch)

# The committed code, built without sanitizers; each fault then rebuilds what it touches. Only
# files that changed since the last run are copied over, so a second run builds little.
mkdir -p "$work/src" "$work/logs" "$work/new"
rm -rf "$work/new"/*
git archive HEAD | tar -x -C "$work/new"
(cd "$work/new" && find . -type f) | while IFS= read -r f; do
    cmp -s "$work/new/$f" "$work/src/$f" || { mkdir -p "$(dirname "$work/src/$f")" && cp "$work/new/$f" "$work/src/$f"; }
done
# Files the code no longer has (moved or removed) go too, or the build would still compile them.
(cd "$work/src" && find . -type f) | while IFS= read -r f; do
    [ -e "$work/new/$f" ] || rm -f "$work/src/$f"
done
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMPLIKO_BUILD_TESTS=ON \
    -DAMPLIKO_BUILD_GUI=OFF -DAMPLIKO_BUILD_BENCH=OFF -DAMPLIKO_SHARED_DIR="$shared" >/dev/null
# Every engine test program in turn; the first failing test ends the run.
run_tests() {
    local program
    for program in "$work"/build/tests/tests_*; do
        [ -x "$program" ] && [ -f "$program" ] || continue
        "$program" --gtest_brief=1 --gtest_fail_fast=1 || return 1
    done
}
cmake --build "$work/build" >"$work/logs/build.log"
run_tests >"$work/logs/clean.log" 2>&1 || {
    echo "the engine tests fail without any fault: see $work/logs/clean.log" >&2
    exit 1
}

missed=0
printf '%-30s %s\n' fault result
for patch in "${patches[@]}"; do
    name=$(basename "$patch" .patch)
    patch -s -p1 -d "$work/src" <"$patch"
    if ! cmake --build "$work/build" >"$work/logs/build-$name.log" 2>&1; then
        result="caught: it does not build"
    elif run_tests >"$work/logs/test-$name.log" 2>&1; then
        result="MISSED"
        missed=$((missed + 1))
    else
        result="caught by $(grep -m1 -o '^\[  FAILED  \] [A-Za-z0-9_./]*' "$work/logs/test-$name.log" | cut -c14-)"
    fi
    patch -s -R -p1 -d "$work/src" <"$patch"
    printf '%-30s %s\n' "$name" "$result"
done
cmake --build "$work/build" >/dev/null # back to the code as committed
echo "$((${#patches[@]} - missed)) of ${#patches[@]} faults caught"
[ "$missed" -eq 0 ]

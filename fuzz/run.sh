#!/usr/bin/env bash
# Builds the reader fuzz targets with clang and runs each for the given number of seconds,
# seeded from the shared sample files. Usage: fuzz/run.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shared=${AMPLIKO_SHARED_DIR:-../shared}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAMPLIKO_SANITIZE=ON -DAMPLIKO_BUILD_TESTS=OFF -DAMPLIKO_BUILD_FUZZ=ON >/dev/null
cmake --build build/fuzz --target fuzz_abif fuzz_scf fuzz_sff
for target in abif scf sff; do
    corpus=build/fuzz/corpus_$target
    mkdir -p "$corpus"
    case $target in
        abif) cp "$shared"/data/abif/*.ab1 "$shared"/data/abif/*.abi "$corpus"/ 2>/dev/null || true ;;
        scf) cp "$shared"/data/scf/*.scf "$corpus"/ ;;
        sff) cp "$shared"/data/sff/*.sff "$corpus"/ ;;
    esac
    echo "== $target: ${seconds}s"
    build/fuzz/fuzz/fuzz_$target "$corpus" -max_total_time="$seconds" -max_len=400000 -rss_limit_mb=4096 \
        -artifact_prefix=build/fuzz/crash_${target}_ 2>&1 | grep -E '^#[0-9]+ +DONE|ERROR|SUMMARY|Done' || true
done

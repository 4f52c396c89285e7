#!/usr/bin/env bash
# A full plate of real chromatograms from files to the HTML and JSON report: the eight real
# forward/reverse pairs of ../shared/data/abif/overlap copied under well names until the plate
# is full. Prints time and peak memory of each run and whether two runs wrote the same bytes.
#
#   bench/plate-report.sh [96|384]
#
# Needs a Release build.
set -euo pipefail
source "$(dirname "$0")/common.sh"
wells=${1:-96}
shared=${AMPLIKO_SHARED_DIR:-../shared}
mapfile -t reads < <(ls "$shared"/data/abif/overlap/*.ab1 | sort)
rows=$((wells == 384 ? 16 : 8))
columns=$((wells == 384 ? 24 : 12))
mkdir -p "$work/plate"
k=0
for ((r = 0; r < rows; ++r)); do
    for ((c = 1; c <= columns; ++c)); do
        pair=$(((k % 8) * 2))
        well=$(printf '%s%02d' "$(printf "\\x$(printf %x $((65 + r)))")" "$c")
        for i in $pair $((pair + 1)); do
            name=$(basename "${reads[$i]}")
            cp "${reads[$i]}" "$work/plate/${well}_${name}"
        done
        k=$((k + 1))
    done
done
args=()
for f in "$work"/plate/*.ab1; do args+=(-f "$f"); done
# Each run into a folder of its own: the page's title is the file's name.
for run in 1 2; do
    mkdir -p "$work/run$run"
    /usr/bin/time -f "run $run: %e s, %M KB" "$cli" --data-dir "$work/data" --quiet "${args[@]}" --by-specimen \
        --quality-score-clipping 20 -amo 30 --consensus quality -a \
        --report-html "$work/run$run/report.html" --report-json "$work/run$run/report.json"
done
cmp -s "$work/run1/report.html" "$work/run2/report.html" && cmp -s "$work/run1/report.json" "$work/run2/report.json" &&
    echo "the same bytes on both runs" || echo "THE RUNS DIFFER"
echo "$wells wells: $(grep -c '"well": "' "$work/run1/report.json") specimens with a well;" \
    "HTML $(stat -c %s "$work/run1/report.html") bytes, JSON $(stat -c %s "$work/run1/report.json") bytes"

#!/usr/bin/env bash
# What heterozygous calling and variants cost a plate run: a 96-well plate of the shared real
# pairs (copied under well names), assembled by specimen with the quality consensus, then with
# the mixed-bases consensus, a reference and the variant files. Prints both times and peak
# memory; a second ampliko-cli (for example one built before calling existed) can be timed on
# the first run for comparison.
#
#   bench/het-plate.sh [baseline ampliko-cli]
#
# Needs a Release build.
set -euo pipefail
source "$(dirname "$0")/common.sh"
baseline=${1:-$cli}
shared=${AMPLIKO_SHARED_DIR:-../shared}
mapfile -t reads < <(ls "$shared"/data/abif/overlap/*.ab1 | sort)
mkdir -p "$work/plate"
k=0
for r in A B C D E F G H; do
    for ((c = 1; c <= 12; ++c)); do
        pair=$(((k % 8) * 2))
        for i in $pair $((pair + 1)); do cp "${reads[$i]}" "$work/plate/$(printf '%s%02d' $r $c)_$(basename "${reads[$i]}")"; done
        k=$((k + 1))
    done
done
args=()
for f in "$work"/plate/*.ab1; do args+=(-f "$f"); done
common=(--data-dir "$work/data" --quiet "${args[@]}" --by-specimen --quality-score-clipping 20 -amo 30 -a)
# The reference: the first specimen's consensus.
"$cli" --data-dir "$work/data" --quiet -f "${reads[0]}" -f "${reads[1]}" --quality-score-clipping 20 -amo 30 -a \
    --export-consensus "$work/reference.fasta"
best() { # label command...: the faster of three runs
    local label=$1 times=()
    shift
    for run in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@"
        times+=("$(cat "$work/time")")
    done
    printf '%s\n' "${times[@]}" | sort -n | head -1 | awk -v l="$label" '{printf "%s: %.2f s, %d KB\n", l, $1, $2}'
}
best "quality consensus$([ "$baseline" != "$cli" ] && echo ' (baseline program)')" "$baseline" "${common[@]}" --consensus quality
best "quality consensus" "$cli" "${common[@]}" --consensus quality
best "mixed bases, reference, TSV and VCF" "$cli" "${common[@]}" --consensus mixed --reference "$work/reference.fasta" \
    --variants "$work/variants.tsv" --vcf "$work/variants.vcf"
echo "variants: $(($(wc -l <"$work/variants.tsv") - 1)) rows, of them heterozygous: $(grep -c $'\thet\t' "$work/variants.tsv" || true)"

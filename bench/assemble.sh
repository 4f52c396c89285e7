#!/usr/bin/env bash
# Assembles the shared benchmark read sets with ampliko-cli (single-threaded and threaded, fast
# and full search) and prints wall time, peak memory and the scores of evaluate.py.
#
#   bench/assemble.sh [extra FASTQ sets as NAME=reads.fastq:reference.fasta ...]
#
# Needs a Release build (bash scripts/run.sh) and minimap2 for evaluate.py. Larger sets can be
# made with ../shared/bench/simulate_reads.py and passed as extra arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/release/cli/ampliko-cli
bench=${AMPLIKO_BENCH_DIR:-../shared/bench}
[ -x "$cli" ] || { echo "build the Release first: bash scripts/run.sh" >&2; exit 1; }
command -v minimap2 >/dev/null || { echo "evaluate.py needs minimap2 (apt-get install minimap2)" >&2; exit 1; }

# Trimming for Phred+33 FASTQ: quality clipping at Q15; identical motifs of 30 bases suffice at
# Sanger error rates.
options=(--quality-score-clipping 48 -amo 30)

sets=("small=$bench/datasets/small/reads.fastq:$bench/datasets/small/reference.fasta"
      "medium=$bench/datasets/medium/reads.fastq:$bench/datasets/medium/reference.fasta" "$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-8s %-9s %-5s %8s %9s %8s %8s %9s %8s %6s\n' set threads search "time_s" "peak_kb" \
    contigs largest covered identity misasm
for entry in "${sets[@]}"; do
    name=${entry%%=*}
    files=${entry#*=}
    reads=${files%%:*}
    reference=${files#*:}
    for threads in single threaded; do
        for search in fast full; do
            args=("${options[@]}" -f "$reads" -a --quiet --export-consensus "$out/c.fa")
            [ "$threads" = threaded ] && args+=(--threaded)
            [ "$search" = full ] && args+=(--full-search)
            /usr/bin/time -f '%e %M' -o "$out/time" "$cli" "${args[@]}" >/dev/null
            read -r seconds peak <"$out/time"
            # Contig names hold a blank; evaluate.py keys contigs by the first word.
            sed -i 's/^>Contig />Contig_/' "$out/c.fa"
            python3 "$bench/evaluate.py" "$out/c.fa" "$reference" >"$out/score.json"
            python3 - "$out/score.json" "$name" "$threads" "$search" "$seconds" "$peak" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
name, threads, search, seconds, peak = sys.argv[2:7]
print(f"{name:<8} {threads:<9} {search:<5} {float(seconds):8.2f} {int(peak):9d} {d['n_contigs']:8d} "
      f"{d['largest']:8d} {d['ref_covered_frac']:9.4f} {d['identity_pct']:8.3f} {d['misassemblies']:6d}")
PY
        done
    done
done

#!/usr/bin/env bash
# Genomes with the repeat families of bacteria (bench/repeat_genome.py: operons of 5 kb x 5,
# insertion elements x 10, a tandem 3 x 180, 98 %-identical pairs), 454-like reads at 16x with
# 1 % chimeras and 1 % contaminants, assembled by ampliko-cli (threaded) and, where installed, by
# SPAdes side by side; prints time, peak memory and evaluate.py's scores (N50, misassemblies).
#
#   bench/repeats.sh [megabases ...]     (default 2; e.g. "2 5")
# Needs a Release build and minimap2; SPAdes (spades.py) is optional.
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v minimap2 >/dev/null || { echo "evaluate.py needs minimap2 (apt-get install minimap2)" >&2; exit 1; }
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(2)
score() { # label contigs reference seconds peak
    python3 "$bench/evaluate.py" "$2" "$3" >"$work/score.json"
    python3 - "$work/score.json" "$1" "$4" "$5" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
label, seconds, peak = sys.argv[2:5]
print(f"{label:<22} {float(seconds):8.1f} s {int(peak) / 1e9:6.2f} GB  contigs {d['n_contigs']:4d}  N50 {d['n50']:8d}  "
      f"covered {d['ref_covered_frac']:.4f}  misassemblies {d['misassemblies']}")
PY
}
for mb in "${sizes[@]}"; do
    length=$((mb * 1000000))
    dir="$work/g$mb"
    mkdir -p "$dir"
    python3 bench/repeat_genome.py "$dir/reference.fasta" "$length" "$mb" --truth "$dir/repeats.tsv"
    python3 "$bench/simulate_reads.py" --ref "$dir/reference.fasta" --seed "$((60 + mb))" --profile 454 --coverage 16 \
        --chimera-frac 0.01 --unrelated-frac 0.01 --contaminant "$bench/refs/phiX174.fasta" --name-prefix "g$mb" \
        --out "$dir/reads" >/dev/null 2>&1
    reads=$(awk 'NR % 4 == 1' "$dir/reads.fastq" | wc -l)
    echo "== ${mb} Mb genome with repeat families, $reads reads"
    /usr/bin/time -f '%e %M' -o "$work/time" "$cli" --quiet --data-dir "$work/data" --quality-score-clipping 20 \
        --consensus quality --threaded -f "$dir/reads.fastq" -a --export-consensus "$dir/ampliko.fasta" >/dev/null
    read -r seconds kb <"$work/time"
    sed -i 's/^>Contig />Contig_/' "$dir/ampliko.fasta"
    score "ampliko (threaded)" "$dir/ampliko.fasta" "$dir/reference.fasta" "$seconds" "$((kb * 1000))"
    if command -v spades.py >/dev/null; then
        /usr/bin/time -f '%e %M' -o "$work/time" spades.py -s "$dir/reads.fastq" -k 21,33,55 -t 2 -o "$dir/spades" >/dev/null 2>&1
        read -r seconds kb <"$work/time"
        score "SPAdes -k 21,33,55 -t 2" "$dir/spades/contigs.fasta" "$dir/reference.fasta" "$seconds" "$((kb * 1000))"
    fi
done

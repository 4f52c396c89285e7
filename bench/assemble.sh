#!/usr/bin/env bash
# Assembles benchmark read sets with ampliko-cli (single-threaded and threaded) and prints wall
# time, peak memory and the scores of evaluate.py.
#
#   bench/assemble.sh [--quick] [extra ampliko-cli options ...]
#
# Sets: small and medium of ../shared/bench; generated with its simulate_reads.py (seeded, with
# vector ends, chimeras and unrelated reads): 3,000 Sanger reads over 200 kb, 20,000 reads of
# 400 bases over 500 kb, and for the growth 2,500 / 5,000 / 10,000 / 20,000 reads at the same
# coverage over 62.5 / 125 / 250 / 500 kb. --quick leaves out the larger sets.
# Needs a Release build (bash scripts/run.sh) and minimap2 for evaluate.py.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/release/cli/ampliko-cli
bench=${AMPLIKO_BENCH_DIR:-../shared/bench}
[ -x "$cli" ] || { echo "build the Release first: bash scripts/run.sh" >&2; exit 1; }
command -v minimap2 >/dev/null || { echo "evaluate.py needs minimap2 (apt-get install minimap2)" >&2; exit 1; }
quick=false
if [ "${1:-}" = --quick ]; then quick=true; shift; fi
extra=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
simulate() { # name ref seed [simulator options]
    local name=$1 ref=$2 seed=$3
    shift 3
    python3 "$bench/simulate_reads.py" --ref "$ref" --seed "$seed" --vector "$bench/refs/pUC19.fasta" \
        --vector-frac 0.3 --chimera-frac 0.02 --unrelated-frac 0.02 --contaminant "$bench/refs/pUC19.fasta" \
        --contaminant "$bench/refs/phiX174.fasta" --name-prefix "$name" --out "$work/$name/reads" "$@" >/dev/null
    cp "$ref" "$work/$name/reference.fasta"
}
prefix() { # ref length out: the first bases of a reference
    python3 - "$1" "$2" "$3" <<'PY'
import sys
seq = "".join(l.strip() for l in open(sys.argv[1]) if not l.startswith(">"))
with open(sys.argv[3], "w") as out:
    out.write(">prefix\n" + seq[: int(sys.argv[2])] + "\n")
PY
}

# Sanger sets: quality clipping at Phred 15, pUC19 clipped, identical motifs of 30 bases.
sanger=(--quality-score-clipping 15 -tvn pUC19 -amo 30 --consensus quality)
# 400-base reads with few errors: the default overlap of 80.
short=(--quality-score-clipping 15 -tvn pUC19 --consensus quality)
sets=("small:$bench/datasets/small:sanger" "medium:$bench/datasets/medium:sanger")
if ! $quick; then
    simulate cpneu200k "$bench/refs/cpneu_200k.fasta" 41 --coverage 10
    sets+=("cpneu200k:$work/cpneu200k:sanger")
    for n in 2500 5000 10000 20000; do
        length=$((n * 25))
        prefix "$bench/refs/buchnera_500k.fasta" "$length" "$work/ref$n.fasta"
        simulate "grow$n" "$work/ref$n.fasta" $((40 + n / 2500)) --profile 454 --n-reads "$n"
        sets+=("grow$n:$work/grow$n:short")
    done
fi

printf '%-10s %-9s %8s %9s %8s %8s %9s %8s %6s %6s\n' set threads time_s peak_kb contigs largest covered identity misasm unalign
for entry in "${sets[@]}"; do
    IFS=: read -r name folder kind <<<"$entry"
    if [ "$kind" = sanger ]; then options=("${sanger[@]}"); else options=("${short[@]}"); fi
    for threads in single threaded; do
        args=("${options[@]}" "${extra[@]}" --data-dir "$work/data" -f "$folder/reads.fastq" -a --quiet
              --export-consensus "$work/c.fa")
        [ "$threads" = threaded ] && args+=(--threaded)
        /usr/bin/time -f '%e %M' -o "$work/time" "$cli" "${args[@]}" >/dev/null
        read -r seconds peak <"$work/time"
        # Contig names hold a blank; evaluate.py keys contigs by the first word.
        sed -i 's/^>Contig />Contig_/' "$work/c.fa"
        python3 "$bench/evaluate.py" "$work/c.fa" "$folder/reference.fasta" >"$work/score.json"
        python3 - "$work/score.json" "$name" "$threads" "$seconds" "$peak" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
name, threads, seconds, peak = sys.argv[2:6]
print(f"{name:<10} {threads:<9} {float(seconds):8.2f} {int(peak):9d} {d['n_contigs']:8d} {d['largest']:8d} "
      f"{d['ref_covered_frac']:9.4f} {d['identity_pct']:8.3f} {d['misassemblies']:6d} {d['unaligned_contigs']:6d}")
PY
    done
done

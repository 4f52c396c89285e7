#!/usr/bin/env bash
# Assembles benchmark read sets with ampliko-cli (single-threaded and threaded) and prints the
# median wall time of several runs, peak memory and the scores of evaluate.py: genomic contigs
# (those that align to the reference) apart from contaminant ones (those that do not).
#
#   bench/assemble.sh [--quick] [extra ampliko-cli options ...]
#
# Sets: small and medium of ../shared/bench, and generated with its simulate_reads.py (seeded,
# 30 % of reads with pUC19 ends, 1.5 % chimeras, 1 % unrelated reads): 10x Sanger reads over
# 200 kb (three seeds), 20,000 reads of 400 bases over 500 kb, and for the growth 2,500 / 5,000 /
# 10,000 reads at the same coverage over 62.5 / 125 / 250 kb. Options as a user sets them:
# pUC19 clipped within 14 bases, quality clipping at Phred 20, the quality consensus, and for
# Sanger reads identical motifs of 30 bases. --quick leaves out the generated sets.
# AMPLIKO_BENCH_RUNS (default 5) runs per set and mode. Needs a Release build (bash
# scripts/run.sh) and minimap2 for evaluate.py.
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v minimap2 >/dev/null || { echo "evaluate.py needs minimap2 (apt-get install minimap2)" >&2; exit 1; }
quick=false
if [ "${1:-}" = --quick ]; then quick=true; shift; fi
extra=("$@")
runs=${AMPLIKO_BENCH_RUNS:-5}

simulate() { # name ref seed [simulator options]
    local name=$1 ref=$2 seed=$3
    shift 3
    mkdir -p "$work/$name"
    python3 "$bench/simulate_reads.py" --ref "$ref" --seed "$seed" --vector "$bench/refs/pUC19.fasta" \
        --vector-frac 0.3 --chimera-frac 0.015 --unrelated-frac 0.01 --contaminant "$bench/refs/pUC19.fasta" \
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

sanger=(-tvn pUC19 -tvp 14 --quality-score-clipping 20 -amo 30 --consensus quality)
short=(-tvn pUC19 -tvp 14 --quality-score-clipping 20 --consensus quality) # 400-base reads: the default overlap
sets=("small:$bench/datasets/small:sanger" "medium:$bench/datasets/medium:sanger")
if ! $quick; then
    for seed in 41 42 43; do
        simulate "cpneu$seed" "$bench/refs/cpneu_200k.fasta" "$seed" --coverage 10
        sets+=("cpneu$seed:$work/cpneu$seed:sanger")
    done
    for n in 2500 5000 10000 20000; do
        length=$((n * 25))
        prefix "$bench/refs/buchnera_500k.fasta" "$length" "$work/ref$n.fasta"
        simulate "grow$n" "$work/ref$n.fasta" $((40 + n / 2500)) --profile 454 --n-reads "$n"
        sets+=("grow$n:$work/grow$n:short")
    done
fi

printf '%-10s %-9s %8s %9s %8s %8s %8s %9s %8s %6s\n' set threads time_s peak_kb genomic contam largest covered identity misasm
for entry in "${sets[@]}"; do
    IFS=: read -r name folder kind <<<"$entry"
    if [ "$kind" = sanger ]; then options=("${sanger[@]}"); else options=("${short[@]}"); fi
    for threads in single threaded; do
        args=("${options[@]}" "${extra[@]}" --data-dir "$work/data" -f "$folder/reads.fastq" -a --quiet
              --export-consensus "$work/c.fa")
        [ "$threads" = threaded ] && args+=(--threaded)
        : >"$work/times"
        for ((run = 0; run < runs; ++run)); do
            /usr/bin/time -f '%e %M' -o "$work/time" "$cli" "${args[@]}" >/dev/null
            cat "$work/time" >>"$work/times"
        done
        read -r seconds peak < <(sort -n "$work/times" | sed -n "$(((runs + 1) / 2))p")
        # Contig names hold a blank; evaluate.py keys contigs by the first word.
        sed -i 's/^>Contig />Contig_/' "$work/c.fa"
        python3 "$bench/evaluate.py" "$work/c.fa" "$folder/reference.fasta" >"$work/score.json"
        python3 - "$work/score.json" "$name" "$threads" "$seconds" "$peak" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
name, threads, seconds, peak = sys.argv[2:6]
genomic = d['n_contigs'] - d['unaligned_contigs']
print(f"{name:<10} {threads:<9} {float(seconds):8.2f} {int(peak):9d} {genomic:8d} {d['unaligned_contigs']:8d} "
      f"{d['largest']:8d} {d['ref_covered_frac']:9.4f} {d['identity_pct']:8.3f} {d['misassemblies']:6d}")
PY
    done
done

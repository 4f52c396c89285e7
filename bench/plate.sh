#!/usr/bin/env bash
# A plate of 96 specimens, each read forward and reverse, assembled by specimen with
# ampliko-cli; prints the time and the table's statuses.
#
#   bench/plate.sh [specimens]
#
# The specimens are 700-base amplicons cut 5 kb apart from one genome,
# read with ../shared/bench/simulate_reads.py; identical motifs of 30 bases, as
# for Sanger reads. Needs a Release build.
set -euo pipefail
source "$(dirname "$0")/common.sh"
specimens=${1:-96}

python3 - "$bench/refs/buchnera_500k.fasta" "$specimens" "$work" <<'PY'
import sys
seq = "".join(l.strip() for l in open(sys.argv[1]) if not l.startswith(">"))
for k in range(int(sys.argv[2])):
    with open(f"{sys.argv[3]}/amplicon{k + 1}.fasta", "w") as out:
        out.write(f">amplicon{k + 1}\n{seq[k * 5000:k * 5000 + 700]}\n")
PY
args=()
for k in $(seq 1 "$specimens"); do
    python3 "$bench/simulate_reads.py" --mode amplicon --ref "$work/amplicon$k.fasta" --primers F:0,R:700 \
        --reads-per-primer 1 --len-min 650 --len-max 750 --seed "$k" --name-prefix "r" --out "$work/s$k" >/dev/null 2>&1
    # The two reads named as a plate's files are: specimen, then the direction.
    python3 - "$work/s$k.fastq" "$work/Sample${k}" <<'PY'
import sys
lines = open(sys.argv[1]).read().split("\n")
for i, direction in enumerate("FR"):
    with open(f"{sys.argv[2]}_{direction}.fastq", "w") as out:
        out.write("\n".join([f"@{sys.argv[2].rsplit('/', 1)[1]}_{direction}"] + lines[4 * i + 1:4 * i + 4]) + "\n")
PY
    args+=(-f "$work/Sample${k}_F.fastq" -f "$work/Sample${k}_R.fastq")
done
/usr/bin/time -f '%e s, %M KB' "$cli" --data-dir "$work/data" "${args[@]}" --by-specimen --quality-score-clipping 20 -amo 30 \
    --consensus quality -a --quiet --export-consensus "$work/plate.fasta" --specimen-table "$work/plate.tsv"
echo "specimens: $(($(wc -l <"$work/plate.tsv") - 1)), consensus records: $(grep -c '>' "$work/plate.fasta")"
cut -f11 "$work/plate.tsv" | tail -n +2 | sort | uniq -c

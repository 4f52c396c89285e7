#!/usr/bin/env bash
# Reading speed of a large FASTQ file, plain and gzip compressed, and the time of a BAM export
# of an assembled read set. Needs a Release build (bash scripts/run.sh).
#
#   bench/compressed.sh [megabytes]      (default 200 MB of FASTQ)
set -euo pipefail
source "$(dirname "$0")/common.sh"
megabytes=${1:-200}

python3 - "$work/big.fastq" "$megabytes" <<'PY'
import random, sys
random.seed(1)
target = int(sys.argv[2]) << 20
with open(sys.argv[1], "w") as out:
    written, n = 0, 0
    bases = "".join(random.choice("ACGT") for _ in range(1 << 16))
    quals = "".join(chr(33 + random.randint(2, 40)) for _ in range(1 << 16))
    while written < target:
        start = random.randrange(0, (1 << 16) - 300)
        record = f"@r{n}\n{bases[start:start + 250]}\n+\n{quals[start:start + 250]}\n"
        out.write(record)
        written += len(record)
        n += 1
PY
gzip -c -6 "$work/big.fastq" >"$work/big.fastq.gz"
size=$(stat -c %s "$work/big.fastq")
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
plain=$(seconds "$cli" --quiet --data-dir "$work" -f "$work/big.fastq")
packed=$(seconds "$cli" --quiet --data-dir "$work" -f "$work/big.fastq.gz")
blocks=0 # BGZF needs bgzip (Debian's tabix)
if command -v bgzip >/dev/null; then
    bgzip -c "$work/big.fastq" >"$work/big.bgzf.fastq.gz"
    blocks=$(seconds "$cli" --quiet --data-dir "$work" -f "$work/big.bgzf.fastq.gz")
fi
python3 - "$size" "$plain" "$packed" "$blocks" <<'PY'
import sys
size, plain, packed, blocks = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
mb = size / 1e6
print(f"FASTQ of {mb:.0f} MB (whole runs of the batch tool): plain {plain:.2f} s ({mb / plain:.0f} MB/s), "
      f"gzip {packed:.2f} s ({mb / packed:.0f} MB/s of uncompressed data)"
      + (f", BGZF {blocks:.2f} s ({mb / blocks:.0f} MB/s)" if blocks else ", BGZF not timed (no bgzip)"))
PY

# The 200 kb Sanger set of bench/assemble.sh (about 3,000 reads at 10x), assembled, then exported.
mkdir -p "$work/cpneu200k"
python3 "$bench/simulate_reads.py" --ref "$bench/refs/cpneu_200k.fasta" --seed 41 --vector "$bench/refs/pUC19.fasta" \
    --vector-frac 0.3 --chimera-frac 0.02 --unrelated-frac 0.02 --contaminant "$bench/refs/pUC19.fasta" \
    --contaminant "$bench/refs/phiX174.fasta" --name-prefix cpneu200k --out "$work/cpneu200k/reads" --coverage 10 >/dev/null 2>&1
"$cli" --quiet --data-dir "$work" -f "$work/cpneu200k/reads.fastq" --quality-score-clipping 15 -tvn pUC19 -amo 30 -a \
    --save "$work/set.ampliko" >/dev/null
without=$(seconds "$cli" --quiet --data-dir "$work" -f "$work/set.ampliko")
with=$(seconds "$cli" --quiet --data-dir "$work" -f "$work/set.ampliko" --bam "$work/set.bam")
reads=$(grep -c '^@' "$work/cpneu200k/reads.fastq" || true)
echo "BAM of the assembled 200 kb set ($reads reads): $(python3 -c "print(f'{$with - $without:.2f}')") s" \
    "(load and export $with s, load alone $without s)"

#!/usr/bin/env bash
# Heterozygous SNVs called from one trace at a time, side by side with TraceTuner's heterozygote
# option: the SNV specimens of ampliko_het_bench (made from the shared chromatogram pairs with a
# known truth) are written as SCF files and called by both. TraceTuner (Debian package
# tracetuner) serves here as an outside reference only.
#
#   bench/tracetuner.sh [SNV specimens per pair] [TraceTuner's -min_ratio]
#   TTUNER_OPTIONS="-mix" bench/tracetuner.sh   (mixed bases instead of heterozygotes)
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v ttuner >/dev/null || { echo "needs TraceTuner: apt-get install tracetuner" >&2; exit 1; }
het_bench=build/release/bench/ampliko_het_bench
[ -x "$het_bench" ] || { echo "build the Release first: bash scripts/run.sh" >&2; exit 1; }
specimens=${1:-40}
option=(${TTUNER_OPTIONS:--het})
ratio=()
[ -n "${2:-}" ] && ratio=(-min_ratio "$2")
mkdir -p "$work/scf" "$work/tt"
echo "Ampliko (the two strands of each specimen assembled, and one trace at a time):"
HET_BENCH_SCF="$work/scf" "$het_bench" "$bench/.." "$specimens" 0 | grep -E "^SNVs|^one trace"
# TraceTuner calls the bases again; its bases are matched to ours by their peaks' places.
ttuner "${option[@]}" "${ratio[@]}" -id "$work/scf" -pd "$work/tt" >/dev/null 2>&1
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
calls = {}  # file -> [(peak sample, base)]
for name in os.listdir(f"{work}/tt"):
    bases, inside = [], False
    for line in open(f"{work}/tt/{name}"):
        if line.startswith("BEGIN_DNA"):
            inside = True
        elif line.startswith("END_DNA"):
            inside = False
        elif inside:
            base, _, peak = line.split()[:3]
            bases.append((int(peak), base.upper()))
    calls[name[: -len(".phd.1")]] = bases
truth, found, made, hits = {}, 0, 0, {}
for line in open(f"{work}/scf/truth.tsv"):
    name, _, expected, _, peak = line.split()
    peak = int(peak)
    made += 1
    hit = expected in [b for p, b in calls.get(name, []) if abs(p - peak) <= 3]
    found += hit
    truth.setdefault(name, []).append(peak)
    hits.setdefault(name, []).append(hit)
# A specimen's SNVs in the same order in its forward and reverse trace.
either = both = specimens = 0
for name, forward in hits.items():
    if name.endswith("_F.scf"):
        for f, r in zip(forward, hits.get(name[: -len("_F.scf")] + "_R.scf", [])):
            specimens += 1
            either += f or r
            both += f and r
stray = 0
for line in open(f"{work}/scf/ranges.tsv"):
    name, _, _, low, high = line.split()
    for p, b in calls.get(name, []):
        if int(low) <= p <= int(high) and b not in "ACGTN" and all(abs(p - t) > 3 for t in truth.get(name, [])):
            stray += 1
print("TraceTuner (one trace at a time): %d of %d made SNVs called (%.2f %%), %d other places with an IUPAC code"
      % (found, made, 100.0 * found / max(made, 1), stray))
print("TraceTuner per specimen: %.2f %% of %d SNVs called in both traces, %.2f %% in either"
      % (100.0 * both / max(specimens, 1), specimens, 100.0 * either / max(specimens, 1)))
PY
